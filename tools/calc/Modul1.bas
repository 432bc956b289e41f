REM Plot_Start draws what the simulator exported to sp_plot.plt, beside this workbook, as an
REM XY chart: one line per variable over the first column, the scale. The file has a names
REM line and tab-separated columns, with a decimal point or comma as "set dez_sep" chose.
REM Calc's own text import reads it; the workbook's Python script sheet_rows.py first brings
REM an export longer than a sheet down to the rows that fit, gives a complex vector (two
REM columns of one name) its magnitude in dB and phase in degrees, and makes the envelope that
REM the chart of a long export draws. The chart is titled after the rawfile and plot that the
REM plotter names in sp_plot.plt.source.
Option Explicit

Private Const kDataFile = "sp_plot.plt"
Private Const kChartName = "Plot"
Private Const kChartDataSheet = "Chart data"
REM The chart's size, and the width of cells a maximised window shows on a small screen
REM (1366 pixels), in 1/100 mm.
Private Const kChartWidth = 18000
Private Const kChartHeight = 11000
Private Const kShownWidth = 32000
Private Const kNoteWidth = 12000
REM Axis labels of values from kPlainFrom up to five digits read well as they are; others
REM are shown as powers of ten. (A sweep's end of 100k may come a rounding short of it.)
Private Const kPlainFrom = 0.001
Private Const kPlainTo = 99999.5
Private Const kPowerFormat = "0.###E+00"
REM Above this many points the chart draws an envelope of kEnvelopePairs pairs of rows.
Private Const kEnvelopeFrom = 20000
Private Const kEnvelopePairs = 4000
REM The simulator is started just before this workbook, and may not have finished yet.
Private Const kWaitSteps = 150
Private Const kWaitStepMilliseconds = 200
REM A wait or an import longer than this shows the workbook's window, so that the user
REM sees Calc working rather than nothing at all.
Private Const kQuietWaitSteps = 5
Private Const kQuietPoints = 20000
REM A sheet's rows, the names row included.
Private Const kSheetRows = 1048576
Private Const kRowsScript = _
	"vnd.sun.star.script:sheet_rows.py$prepare?language=Python&location=document"
Private Const kChartRowsScript = _
	"vnd.sun.star.script:sheet_rows.py$chart_rows?language=Python&location=document"
Private Const kTextFilter = "Text - txt - csv (StarCalc)"
REM Calc's text import reads numbers as the language given here writes them.
Private Const kLanguageDecimalComma = 1031
Private Const kLanguageDecimalPoint = 1033

Sub Plot_Start
	Dim oDoc As Object
	Dim oSheet As Object
	Dim oProgress As Object
	oDoc = ThisComponent
	oSheet = oDoc.getSheets().getByIndex(0)
	oProgress = oDoc.getCurrentController().getStatusIndicator()
	On Error GoTo Failed
	ClearSheet(oDoc, oSheet)
	REM A million rows imported and formatted take seconds more when Calc keeps what it
	REM needs to undo it and fits each row's height to its cells; neither is of use here.
	REM (Only after the earlier chart is gone: Calc fails removing one without its undo.)
	oDoc.IsUndoEnabled = False
	oDoc.IsAdjustHeightEnabled = False

	Dim sFile As String
	sFile = FolderOf(oDoc.getURL()) & kDataFile
	If WaitForFile(oDoc, oSheet, oProgress, sFile) Then
		PlotFile(oDoc, oSheet, oProgress, sFile)
	Else
		oSheet.getCellByPosition(0, 0).setString(kDataFile & " did not arrive within " & _
			(kWaitSteps * kWaitStepMilliseconds \ 1000) & " seconds: " & ConvertFromURL(sFile))
	End If
	oProgress.end()
	Finish(oDoc)
	Exit Sub
Failed:
	REM A window left locked would never show the sheet again.
	Do While oDoc.hasControllersLocked()
		oDoc.unlockControllers()
	Loop
	oSheet.getCellByPosition(0, 0).setString("Plot_Start stopped in line " & Erl & ": " & Error$)
	oProgress.end()
	Finish(oDoc)
End Sub

REM The user's own edits can be undone again. Nothing here is worth saving over the
REM workbook, so closing asks nothing.
Private Sub Finish(oDoc As Object)
	oDoc.IsAdjustHeightEnabled = True
	oDoc.IsUndoEnabled = True
	oDoc.setModified(False)
End Sub

REM The URL up to its last "/", which it keeps.
Private Function FolderOf(sUrl As String) As String
	Dim nEnd As Long
	nEnd = Len(sUrl)
	Do While nEnd > 0
		If Mid(sUrl, nEnd, 1) = "/" Then Exit Do
		nEnd = nEnd - 1
	Loop
	FolderOf = Left(sUrl, nEnd)
End Function

Private Sub ClearSheet(oDoc As Object, oSheet As Object)
	Dim oCharts As Object
	Dim sName As Variant
	If oDoc.getSheets().hasByName(kChartDataSheet) Then
		oDoc.getSheets().removeByName(kChartDataSheet)
	End If
	oCharts = oSheet.getCharts()
	For Each sName In oCharts.getElementNames()
		oCharts.removeByName(sName)
	Next
	oSheet.clearContents(1023)
End Sub

Private Sub ShowWorking(oDoc As Object)
	oDoc.getCurrentController().getFrame().getContainerWindow().setVisible(True)
End Sub

REM Says what the macro is doing, in the status bar and in the sheet's first cell.
Private Sub Tell(oSheet As Object, oProgress As Object, sText As String)
	oProgress.setText(sText)
	oSheet.getCellByPosition(0, 0).setString(sText)
End Sub

Private Function WaitForFile(oDoc As Object, oSheet As Object, oProgress As Object, _
		sFile As String) As Boolean
	Dim nStep As Integer
	oProgress.start("Waiting for " & kDataFile, kWaitSteps)
	For nStep = 1 To kWaitSteps
		If FileExists(sFile) Then
			WaitForFile = True
			Exit Function
		End If
		If nStep = kQuietWaitSteps Then ShowWorking(oDoc)
		If nStep Mod 5 = 0 Then
			Tell(oSheet, oProgress, "Waiting for the simulator to write " & kDataFile & ": " & _
				(nStep * kWaitStepMilliseconds \ 1000) & " s")
		End If
		oProgress.setValue(nStep)
		Wait kWaitStepMilliseconds
	Next
	WaitForFile = FileExists(sFile)
End Function

Private Sub PlotFile(oDoc As Object, oSheet As Object, oProgress As Object, sFile As String)
	Dim aPrepared As Variant
	Dim sImport As String
	Dim nColumns As Long, nPoints As Long, nShown As Long
	aPrepared = oDoc.getScriptProvider().getScript(kRowsScript).invoke( _
		Array(sFile, kSheetRows - 1, kEnvelopeFrom, kEnvelopePairs), Array(), Array())
	sImport = aPrepared(0)
	nColumns = aPrepared(1)
	nPoints = aPrepared(2)
	nShown = aPrepared(3)
	If nPoints < 1 Then
		oSheet.getCellByPosition(0, 0).setString(kDataFile & " holds no data: " & ConvertFromURL(sFile))
		Exit Sub
	End If

	If nPoints > kQuietPoints Then ShowWorking(oDoc)
	Tell(oSheet, oProgress, "Reading " & nShown & " points from " & kDataFile)
	ImportText(oSheet, sImport, aPrepared(4))
	REM A file made for this import alone: reduced, or with columns added.
	If aPrepared(8) Then Kill sImport
	oProgress.setText("")

	Dim oRange As Object
	oRange = oSheet.getCellRangeByPosition(0, 0, nColumns - 1, nShown)
	REM The import shows "1.5e-09" as 1.50E-09, hiding digits the file has.
	oRange.NumberFormat = 0
	Dim sTitle As String
	sTitle = aPrepared(9)
	If nShown < nPoints Then
		sTitle = sTitle & ": " & nShown & " of " & nPoints & " points"
		PutNote(oDoc, oSheet, nColumns + 1, "The sheet shows " & nShown & _
			" of the " & nPoints & " points: a sheet holds no more rows. Each pair of rows " & _
			"holds the lowest and the highest values of a stretch of neighbouring points. " & _
			kDataFile & " beside this workbook holds all of them.")
	End If
	If nColumns < 2 Then Exit Sub
	Dim oSource As Object
	Dim nRows As Long
	oSource = oSheet
	nRows = nShown
	If aPrepared(5) Then
		Dim aEnvelope As Variant
		aEnvelope = oDoc.getScriptProvider().getScript(kChartRowsScript).invoke( _
			Array(sFile), Array(), Array())
		oSource = ChartDataSheet(oDoc, aEnvelope, aPrepared(10), nPoints, nColumns)
		nRows = UBound(aEnvelope) + 1
	End If
	DrawChart(oDoc, oSheet, oSource, nRows, nColumns, aPrepared, sTitle)
End Sub

REM A chart of many points is slow to draw and no clearer than the lowest and highest
REM value of each of a few thousand stretches of them: those go on a sheet of their own.
Private Function ChartDataSheet(oDoc As Object, aRows As Variant, aNames As Variant, _
		nPoints As Long, nColumns As Long) As Object
	Dim oSheets As Object, oSheet As Object
	Dim aHeads(0) As Variant
	Dim nPairs As Long
	oSheets = oDoc.getSheets()
	oSheets.insertNewByName(kChartDataSheet, 1)
	oSheet = oSheets.getByName(kChartDataSheet)
	aHeads(0) = aNames
	oSheet.getCellRangeByPosition(0, 0, nColumns - 1, 0).setDataArray(aHeads)
	oSheet.getCellRangeByPosition(0, 1, nColumns - 1, UBound(aRows) + 1).setDataArray(aRows)
	nPairs = (UBound(aRows) + 2) \ 2
	PutNote(oDoc, oSheet, nColumns + 1, "The chart draws these rows: for each of " & _
		nPairs & " stretches of neighbouring points of the " & nPoints & " in " & kDataFile & _
		", the lowest and the highest value of every column, in the order they came. " & _
		"Drawn whole, so many points would make the chart slow. The first sheet holds the points.")
	ChartDataSheet = oSheet
End Function

REM A note in the first row, wrapped in a wide column and read whole: one line of it would
REM run off the window.
Private Sub PutNote(oDoc As Object, oSheet As Object, nColumn As Long, sText As String)
	Dim oCell As Object
	oCell = oSheet.getCellByPosition(nColumn, 0)
	oCell.setString(sText)
	oCell.IsTextWrapped = True
	oCell.VertJustify = com.sun.star.table.CellVertJustify.TOP
	oSheet.getColumns().getByIndex(nColumn).Width = kNoteWidth
	REM Rows are fitted to their cells only while the document allows it.
	oDoc.IsAdjustHeightEnabled = True
	oSheet.getRows().getByIndex(0).OptimalHeight = True
	oDoc.IsAdjustHeightEnabled = False
End Sub

REM The whole file into the sheet through Calc's own text import, which replaces what the
REM sheet held; the link it makes is dropped again, keeping the values.
Private Sub ImportText(oSheet As Object, sImport As String, sMark As String)
	Dim nLanguage As Long
	If sMark = "," Then
		nLanguage = kLanguageDecimalComma
	Else
		nLanguage = kLanguageDecimalPoint
	End If
	REM Tab-separated, quotes around text, UTF-8, from the first line, standard columns.
	oSheet.link(sImport, "", kTextFilter, "9,34,76,1,," & nLanguage, _
		com.sun.star.sheet.SheetLinkMode.VALUE)
	oSheet.setLinkMode(com.sun.star.sheet.SheetLinkMode.NONE)
End Sub

REM What the chart shows, from the script's answer: the columns on the y axis, those on a
REM second y axis, whether the scale is logarithmic, and the titles of the three axes.
Private Sub DrawChart(oDoc As Object, oSheet As Object, oSource As Object, nRows As Long, _
		nColumns As Long, aPrepared As Variant, sTitle As String)
	Dim oCharts As Object, oChart As Object, oDiagram As Object
	Dim oPlace As New com.sun.star.awt.Rectangle
	Dim oCorner As New com.sun.star.awt.Point
	Dim aSeries As Variant, aSecondary As Variant
	Dim nPrimary As Long, nSeries As Long, nLast As Long
	aSeries = aPrepared(6)
	aSecondary = aPrepared(11)
	nPrimary = UBound(aSeries) + 1
	nLast = nPrimary + UBound(aSecondary) + 1
	REM The chart takes its series in the order of their columns, whatever the order of the
	REM ranges: so they are given, and each is told its axis by its place.
	Dim aColumns(nLast - 1) As Long
	Dim bSecondary(nLast - 1) As Boolean
	For nSeries = 0 To nLast - 1
		If nSeries < nPrimary Then
			aColumns(nSeries) = aSeries(nSeries)
		Else
			aColumns(nSeries) = aSecondary(nSeries - nPrimary)
			bSecondary(nSeries) = True
		End If
	Next
	SortColumns(aColumns, bSecondary)
	Dim aRanges(nLast) As New com.sun.star.table.CellRangeAddress
	REM Beside the data, below the note, whatever width the columns took.
	oCorner = oSheet.getCellByPosition(nColumns + 1, 2).Position
	oPlace.X = oCorner.X
	oPlace.Y = oCorner.Y
	oPlace.Width = kChartWidth
	oPlace.Height = kChartHeight
	REM The scale, then each column drawn over it.
	aRanges(0) = oSource.getCellRangeByPosition(0, 0, 0, nRows).getRangeAddress()
	For nSeries = 1 To nLast
		aRanges(nSeries) = oSource.getCellRangeByPosition(aColumns(nSeries - 1), 0, _
			aColumns(nSeries - 1), nRows).getRangeAddress()
	Next
	REM A chart of many points takes seconds to draw: it is drawn once, when it is ready,
	REM not again after every setting on a window that shows it.
	oDoc.lockControllers()
	oCharts = oSheet.getCharts()
	oCharts.addNewByName(kChartName, oPlace, aRanges(), True, False)
	oChart = oCharts.getByName(kChartName).getEmbeddedObject()
	oChart.lockControllers()
	oChart.setDiagram(oChart.createInstance("com.sun.star.chart.XYDiagram"))
	oDiagram = oChart.getDiagram()
	oDiagram.SymbolType = com.sun.star.chart.ChartSymbolType.NONE
	oDiagram.Lines = True
	Dim oScale As Object
	oScale = oSource.getCellRangeByPosition(0, 1, 0, nRows)
	ShapeXAxis(oChart, oDiagram.getXAxis(), aPrepared(7), _
		oScale.computeFunction(com.sun.star.sheet.GeneralFunction.MIN), _
		oScale.computeFunction(com.sun.star.sheet.GeneralFunction.MAX))
	oDiagram.HasXAxisTitle = True
	oDiagram.getXAxisTitle().String = aPrepared(12)
	oDiagram.HasYAxisTitle = True
	oDiagram.getYAxisTitle().String = aPrepared(13)
	REM The y axis at the left edge, its labels outside the drawing.
	PlaceAxis(oDiagram.getYAxis(), False)
	If UBound(aSecondary) >= 0 Then
		oDiagram.HasSecondaryYAxis = True
		oDiagram.HasSecondaryYAxisTitle = True
		oDiagram.getSecondYAxisTitle().String = aPrepared(14)
		PlaceAxis(oDiagram.getSecondaryYAxis(), True)
		ReadableNumbers(oChart, oDiagram.getSecondaryYAxis())
		For nSeries = 0 To nLast - 1
			REM Row 0 of an XY diagram is its x values.
			If bSecondary(nSeries) Then
				oDiagram.getDataRowProperties(nSeries + 1).Axis = _
					com.sun.star.chart.ChartAxisAssign.SECONDARY_Y
			End If
		Next
	End If
	ReadableNumbers(oChart, oDiagram.getYAxis())
	oChart.HasLegend = True
	oChart.HasMainTitle = True
	oChart.getTitle().String = sTitle
	oChart.unlockControllers()
	oChart.setModified(False)
	oDoc.unlockControllers()
	ShowChart(oDoc, oSheet, nColumns + 1)
End Sub

REM The columns in ascending order, their marks going with them; a handful of columns.
Private Sub SortColumns(aColumns As Variant, bMarks As Variant)
	Dim nAt As Long, nBefore As Long, nColumn As Long
	Dim bMark As Boolean
	For nAt = 1 To UBound(aColumns)
		nColumn = aColumns(nAt)
		bMark = bMarks(nAt)
		nBefore = nAt - 1
		Do While nBefore >= 0
			If aColumns(nBefore) <= nColumn Then Exit Do
			aColumns(nBefore + 1) = aColumns(nBefore)
			bMarks(nBefore + 1) = bMarks(nBefore)
			nBefore = nBefore - 1
		Loop
		aColumns(nBefore + 1) = nColumn
		bMarks(nBefore + 1) = bMark
	Next
End Sub

REM The x axis from the first to the last scale value, with its labels along the bottom
REM edge whatever the values: a dB curve crosses 0 in the middle of the chart.
Private Sub ShapeXAxis(oChart As Object, oAxis As Object, bLogarithmic As Boolean, _
		fLow As Double, fHigh As Double)
	If bLogarithmic Then oAxis.Logarithmic = True
	If fHigh > fLow Then
		oAxis.Min = fLow
		oAxis.Max = fHigh
		oAxis.AutoMin = False
		oAxis.AutoMax = False
	End If
	PlaceAxis(oAxis, False)
	ReadableNumbers(oChart, oAxis)
End Sub

REM An axis crossing the other one at its low end (bHighEnd: at its high end), with its
REM labels outside the drawing on that side.
Private Sub PlaceAxis(oAxis As Object, bHighEnd As Boolean)
	If bHighEnd Then
		oAxis.CrossoverPosition = com.sun.star.chart.ChartAxisPosition.END
		oAxis.LabelPosition = com.sun.star.chart.ChartAxisLabelPosition.OUTSIDE_END
	Else
		oAxis.CrossoverPosition = com.sun.star.chart.ChartAxisPosition.START
		oAxis.LabelPosition = com.sun.star.chart.ChartAxisLabelPosition.OUTSIDE_START
	End If
End Sub

REM Labels of large or small values as powers of ten ("1E+06", "2.5E-07") rather than
REM "1000000" or "0.00000025"; the others as the cells show them.
Private Sub ReadableNumbers(oChart As Object, oAxis As Object)
	Dim fLargest As Double
	fLargest = Abs(oAxis.Max)
	If Abs(oAxis.Min) > fLargest Then fLargest = Abs(oAxis.Min)
	If (fLargest > 0 And fLargest < kPlainFrom) Or fLargest >= kPlainTo Then
		oAxis.LinkNumberFormatToSource = False
		oAxis.NumberFormat = FormatKey(oChart, kPowerFormat)
	End If
End Sub

REM The key of a number format given in the notation of en-US, shown in the document's
REM own language.
Private Function FormatKey(oChart As Object, sCode As String) As Long
	Dim oFormats As Object
	Dim oCodeLocale As New com.sun.star.lang.Locale
	Dim oShownLocale As New com.sun.star.lang.Locale
	oCodeLocale.Language = "en"
	oCodeLocale.Country = "US"
	oFormats = oChart.getNumberFormats()
	FormatKey = oFormats.queryKey(sCode, oCodeLocale, False)
	If FormatKey = -1 Then FormatKey = oFormats.addNewConverted(sCode, oCodeLocale, oShownLocale)
End Function

REM A window opened on the sheet shows the chart: scrolled right as far as it takes for the
REM chart to fit into the width of a small screen, and no further, so that the columns
REM nearest to it stay in sight.
Private Sub ShowChart(oDoc As Object, oSheet As Object, nChartColumn As Long)
	Dim oColumns As Object
	Dim nFirst As Long, nEnd As Long
	oColumns = oSheet.getColumns()
	nEnd = oColumns.getByIndex(nChartColumn).Position.X + kChartWidth
	nFirst = 0
	Do While nFirst < nChartColumn And nEnd - oColumns.getByIndex(nFirst).Position.X > kShownWidth
		nFirst = nFirst + 1
	Loop
	oDoc.getCurrentController().setFirstVisibleColumn(nFirst)
End Sub
