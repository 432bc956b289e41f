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
		oSheet.getCellByPosition(nColumns + 1, 0).setString("The sheet shows " & nShown & _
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
	DrawChart(oDoc, oSheet, oSource, nRows, nColumns, aPrepared(6), aPrepared(7), sTitle)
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
	oSheet.getCellByPosition(nColumns + 1, 0).setString("The chart draws these rows: for each of " & _
		nPairs & " stretches of neighbouring points of the " & nPoints & " in " & kDataFile & _
		", the lowest and the highest value of every column, in the order they came. " & _
		"Drawn whole, so many points would make the chart slow. The first sheet holds the points.")
	ChartDataSheet = oSheet
End Function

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

Private Sub DrawChart(oDoc As Object, oSheet As Object, oSource As Object, nRows As Long, _
		nColumns As Long, aSeries As Variant, bLogarithmic As Boolean, sTitle As String)
	Dim oCharts As Object, oChart As Object, oDiagram As Object
	Dim oPlace As New com.sun.star.awt.Rectangle
	Dim oCorner As New com.sun.star.awt.Point
	Dim aRanges(UBound(aSeries) + 1) As New com.sun.star.table.CellRangeAddress
	Dim nSeries As Long
	REM Beside the data, below the note, whatever width the columns took.
	oCorner = oSheet.getCellByPosition(nColumns + 1, 2).Position
	oPlace.X = oCorner.X
	oPlace.Y = oCorner.Y
	oPlace.Width = 18000
	oPlace.Height = 11000
	REM The scale, then each column drawn over it.
	aRanges(0) = oSource.getCellRangeByPosition(0, 0, 0, nRows).getRangeAddress()
	For nSeries = 0 To UBound(aSeries)
		aRanges(nSeries + 1) = oSource.getCellRangeByPosition(aSeries(nSeries), 0, _
			aSeries(nSeries), nRows).getRangeAddress()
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
	If bLogarithmic Then oDiagram.getXAxis().Logarithmic = True
	oChart.HasLegend = True
	oChart.HasMainTitle = True
	oChart.getTitle().String = sTitle
	oChart.unlockControllers()
	oChart.setModified(False)
	oDoc.unlockControllers()
End Sub
