// Writes the programs' own icon as PNG files for the desktop menus, so the picture drawn in
// src/gui/program_icon.cpp stays the only source of it.
//
// icon_writer SIZE FILE [SIZE FILE]...: each SIZE is a multiple of 32; larger sizes repeat
// every pixel, which keeps the 16-colour picture sharp.

#include <QImage>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "gui/program_icon.h"

int main(int argc, char* argv[]) {
    if (argc < 3 || (argc - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: icon_writer SIZE FILE [SIZE FILE]...\n");
        return 2;
    }
    const QImage icon = korvane::programIconImage();
    for (int i = 1; i + 1 < argc; i += 2) {
        int size = 0;
        try {
            size = std::stoi(argv[i]);
        } catch (const std::exception&) {
            size = 0;
        }
        if (size <= 0 || size % icon.width() != 0) {
            std::fprintf(stderr, "icon_writer: size %s is not a multiple of %d\n", argv[i],
                         icon.width());
            return 2;
        }
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!scaled.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "icon_writer: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
