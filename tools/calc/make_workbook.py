#!/usr/bin/env python3
"""Writes the plotting workbook: a spreadsheet in LibreOffice's own format (OpenDocument)
with one empty sheet, the Basic module Modul1 of the library Standard and the Python
script that the module calls.

    make_workbook.py MODULE.bas SCRIPT.py OUTPUT

LibreOffice recognises a file by its content, so the workbook may carry any name. The
archive is the same byte for byte on every run: fixed times, fixed order.
"""

import os
import sys
import zipfile
from xml.sax.saxutils import escape

MODULE_NAME = "Modul1"
SHEET_NAME = "Plot"
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
MIME_TYPE = "application/vnd.oasis.opendocument.spreadsheet"
DTD = '"-//OpenOffice.org//DTD OfficeDocument 1.0//EN"'

CONTENT = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" \
xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3">
 <office:body>
  <office:spreadsheet>
   <table:table table:name="{SHEET_NAME}">
    <table:table-column/>
    <table:table-row><table:table-cell/></table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document-content>
"""

LIBRARIES = f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:libraries PUBLIC {DTD} "libraries.dtd">
<library:libraries xmlns:library="http://openoffice.org/2000/library" \
xmlns:xlink="http://www.w3.org/1999/xlink">
 <library:library library:name="Standard" library:link="false"/>
</library:libraries>
"""

LIBRARY = f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC {DTD} "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" \
library:readonly="false" library:passwordprotected="false">
 <library:element library:name="{MODULE_NAME}"/>
</library:library>
"""


def module_xml(source):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC {DTD} "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" \
script:name="{MODULE_NAME}" script:language="StarBasic">{escape(source)}</script:module>
"""


def manifest(paths):
    entries = "".join(
        f' <manifest:file-entry manifest:full-path="{path}" manifest:media-type="{media}"/>\n'
        for path, media in paths.items()
    )
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" \
manifest:version="1.3">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.3" \
manifest:media-type="{MIME_TYPE}"/>
{entries}</manifest:manifest>
"""


def add(archive, name, text, compress=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = compress
    info.external_attr = 0o644 << 16
    archive.writestr(info, text.encode("utf-8"))


def main(argv):
    if len(argv) != 4:
        print("usage: make_workbook.py MODULE.bas SCRIPT.py OUTPUT", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as module_file:
        source = module_file.read()
    with open(argv[2], encoding="utf-8") as script_file:
        script = script_file.read()
    parts = {
        "content.xml": CONTENT,
        "Basic/script-lc.xml": LIBRARIES,
        "Basic/Standard/script-lb.xml": LIBRARY,
        f"Basic/Standard/{MODULE_NAME}.xml": module_xml(source),
        # Where LibreOffice looks for a document's own Python scripts.
        f"Scripts/python/{os.path.basename(argv[2])}": script,
    }
    media = {name: "text/xml" for name in parts}
    media[f"Scripts/python/{os.path.basename(argv[2])}"] = ""
    media.update({"Scripts/python/": "application/binary", "Scripts/": "application/binary"})
    # Written beside the target and renamed, so a build never leaves half a workbook.
    temporary = argv[3] + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        # The type comes first and uncompressed, where readers look for it.
        add(archive, "mimetype", MIME_TYPE, zipfile.ZIP_STORED)
        for name, text in parts.items():
            add(archive, name, text)
        add(archive, "META-INF/manifest.xml", manifest(media))

    os.replace(temporary, argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
