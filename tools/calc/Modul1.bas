REM Plot_Start draws what the simulator exported to sp_plot.plt, beside this workbook, as an
REM XY chart: one line per variable over the first column, the scale. The file has a names
REM line and tab-separated columns, with a decimal point or comma as "set dez_sep" chose.
Option Explicit

Private Const kDataFile = "sp_plot.plt"
Private Const kChartName = "Plot"
REM The simulator is started just before this workbook, and may not have finished yet.
Private Const kWaitSteps = 150
Private Const kWaitStepMilliseconds = 200

Sub Plot_Start
	Dim oDoc As Object
	Dim oSheet As Object
	oDoc = ThisComponent
	oSheet = oDoc.getSheets().getByIndex(0)
	On Error GoTo Failed
	ClearSheet(oSheet)

	Dim sFile As String
	sFile = FolderOf(oDoc.getURL()) & kDataFile
	If WaitForFile(sFile) Then
		PlotFile(oSheet, sFile)
	Else
		oSheet.getCellByPosition(0, 0).setString(kDataFile & " did not arrive within " & _
			(kWaitSteps * kWaitStepMilliseconds \ 1000) & " seconds: " & ConvertFromURL(sFile))
	End If
	REM Nothing here is worth saving over the workbook, so closing asks nothing.
	oDoc.setModified(False)
	Exit Sub
Failed:
	oSheet.getCellByPosition(0, 0).setString("Plot_Start stopped in line " & Erl & ": " & Error$)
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

Private Sub ClearSheet(oSheet As Object)
	Dim oCharts As Object
	Dim sName As Variant
	oCharts = oSheet.getCharts()
	For Each sName In oCharts.getElementNames()
		oCharts.removeByName(sName)
	Next
	oSheet.clearContents(1023)
End Sub

Private Function WaitForFile(sFile As String) As Boolean
	Dim nStep As Integer
	For nStep = 1 To kWaitSteps
		If FileExists(sFile) Then
			WaitForFile = True
			Exit Function
		End If
		Wait kWaitStepMilliseconds
	Next
	WaitForFile = FileExists(sFile)
End Function

Private Sub PlotFile(oSheet As Object, sFile As String)
	Dim aLines As Variant
	Dim nLines As Long
	aLines = ReadLines(sFile)
	nLines = UBound(aLines) + 1
	If nLines < 2 Then
		oSheet.getCellByPosition(0, 0).setString(kDataFile & " holds no data: " & ConvertFromURL(sFile))
		Exit Sub
	End If

	Dim aNames As Variant
	Dim nColumns As Long
	aNames = Split(aLines(0), Chr(9))
	nColumns = UBound(aNames) + 1

	Dim aData() As Variant, aHeader() As Variant
	Dim nRow As Long, nColumn As Long
	ReDim aData(nLines - 1)
	ReDim aHeader(nColumns - 1)
	For nColumn = 0 To nColumns - 1
		aHeader(nColumn) = aNames(nColumn)
	Next
	aData(0) = aHeader
	For nRow = 1 To nLines - 1
		aData(nRow) = NumberRow(aLines(nRow), nColumns)
	Next

	Dim oRange As Object
	oRange = oSheet.getCellRangeByPosition(0, 0, nColumns - 1, nLines - 1)
	oRange.setDataArray(aData)
	If nColumns >= 2 Then
		DrawChart(oSheet, oRange, nColumns)
	End If
End Sub

REM The file's lines without the empty ones.
Private Function ReadLines(sFile As String) As Variant
	Dim oAccess As Object, oInput As Object
	Dim sText As String
	Dim aAll As Variant, aLines As Variant
	Dim nLine As Long, nCount As Long
	oAccess = CreateUnoService("com.sun.star.ucb.SimpleFileAccess")
	oInput = CreateUnoService("com.sun.star.io.TextInputStream")
	oInput.setInputStream(oAccess.openFileRead(sFile))
	oInput.setEncoding("UTF-8")
	sText = oInput.readString(Array(), False)
	oInput.closeInput()
	aAll = Split(Replace(sText, Chr(13), ""), Chr(10))
	aLines = aAll
	nCount = 0
	For nLine = 0 To UBound(aAll)
		If aAll(nLine) <> "" Then
			aLines(nCount) = aAll(nLine)
			nCount = nCount + 1
		End If
	Next
	If nCount = 0 Then
		ReadLines = Array()
	Else
		ReDim Preserve aLines(nCount - 1)
		ReadLines = aLines
	End If
End Function

REM Numbers whatever the decimal mark; a field that is missing stays an empty cell.
Private Function NumberRow(sLine As String, nColumns As Long) As Variant
	Dim aFields As Variant
	Dim aRow() As Variant
	Dim nColumn As Long
	ReDim aRow(nColumns - 1)
	aFields = Split(sLine, Chr(9))
	For nColumn = 0 To nColumns - 1
		If nColumn <= UBound(aFields) Then
			aRow(nColumn) = Val(Replace(aFields(nColumn), ",", "."))
		Else
			aRow(nColumn) = ""
		End If
	Next
	NumberRow = aRow
End Function

Private Sub DrawChart(oSheet As Object, oRange As Object, nColumns As Long)
	Dim oCharts As Object, oChart As Object, oDiagram As Object
	Dim oPlace As New com.sun.star.awt.Rectangle
	Dim aRanges(0) As New com.sun.star.table.CellRangeAddress
	REM To the right of the data, in hundredths of a millimetre.
	oPlace.X = (nColumns + 1) * 2300
	oPlace.Y = 500
	oPlace.Width = 18000
	oPlace.Height = 11000
	aRanges(0) = oRange.getRangeAddress()
	oCharts = oSheet.getCharts()
	oCharts.addNewByName(kChartName, oPlace, aRanges(), True, False)
	oChart = oCharts.getByName(kChartName).getEmbeddedObject()
	oChart.setDiagram(oChart.createInstance("com.sun.star.chart.XYDiagram"))
	oDiagram = oChart.getDiagram()
	oDiagram.SymbolType = com.sun.star.chart.ChartSymbolType.NONE
	oDiagram.Lines = True
	oChart.HasLegend = True
	oChart.HasMainTitle = True
	oChart.getTitle().String = kDataFile
End Sub
