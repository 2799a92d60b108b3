# Scattered samples from a file, gridded by Cressman, and the contours read
# back; before a selector the file adds nothing, and a file that cannot be
# opened answers -1.
strict
new z ZARVO.ZarvoCtrl.1
z.AddRandomPointsFromFile "examples/samples.txt" -> none
expect none == 0
z.InitialRandomCressman 60 10 10 0.001 1
z.AddRandomPointsFromFile "examples/missing.txt" -> missing
expect missing == -1
z.AddRandomPointsFromFile "examples/samples.txt" -> samples
expect samples == 400
z.GetMinMaxXYFromRandomPoints &x1 &x2 &y1 &y2
expect x1 > 0
expect x2 < 1000
z.CalculateRandom
z.GetRowCol &rows &cols
expect rows > 30
expect cols > 30
z.GetLineCount -> lines
expect lines > 5
z.GetLineValue 3 &level
z.GetCtrlPointCount 3 &points
expect points > 2
z.GetCtrlPoint 3 1 &x &y &value
expect value == level
expect x >= x1
expect x <= x2
z.GetSstValueFromXY 280 560 &hill
expect hill > 150
z.GetSstValueFromXY 520 420 &valley
expect valley < 100
z.GetMinMaxXYFromRandomPoints &a1 &a2 &b1 &b2
expect a1 == x1
expect b2 == y2
