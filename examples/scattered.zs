# Scattered samples from a text file (x y z per line), gridded by IIDW from
# the 12 nearest samples on 100 grid lines and contoured every 10 units;
# the lines are read back and drawn into out/scattered.png. Run from the
# repository's top folder.
strict
new z ZARVO.ZarvoCtrl.1
z.InitialRandomIIDW 100 12 10 2
z.AddRandomPointsFromFile "examples/samples.txt" -> samples
expect samples == 400
z.GetMinMaxXYFromRandomPoints &x1 &x2 &y1 &y2
z.CalculateRandom
z.GetLineCount -> lines
expect lines > 5
z.GetLineValue 0 &level
z.GetCtrlPoint 0 0 &x &y &value
expect value == level
z.GetSstValueFromXY 280 560 &hill
expect hill > 150
z.GetSstValueFromXY 520 420 &valley
expect valley < 100
z.SetDefaultPositionValus 1000 800 0 1000 0 800
z.ResetContourPosition
canvas c 1000 800
z.DrawContours c
save c out/scattered.png
