# Three separate patches of points, each a small hill on a 1-unit lattice,
# contoured plaque by plaque; the merged lines are read back, drawn into
# plaques.png and written as the shapefile plaques.shp, which is read back. The view and the
# colours are set before the calculation and reach every plaque.
strict
new p ZARVOPLUS.ZarvoPlusCtrl.1
p.InitializeZarvoPlus 1
p.AddLineStep 5
p.AddLineStep 7
p.AddLineStep 9
p.SetDefaultPositionValus 500 500 0 100 0 100
p.ClearColorClass
p.AddNewElementToColorClass 0xFF0000
p.AddNewElementToColorClass 0x0000FF
p.ResetContoursColor
# patch at (0, 0)
p.AddRandomPoint 0 0 3.75
p.AddRandomPoint 1 0 5.75
p.AddRandomPoint 2 0 6.75
p.AddRandomPoint 3 0 6.75
p.AddRandomPoint 4 0 5.75
p.AddRandomPoint 5 0 3.75
p.AddRandomPoint 0 1 5.75
p.AddRandomPoint 1 1 7.75
p.AddRandomPoint 2 1 8.75
p.AddRandomPoint 3 1 8.75
p.AddRandomPoint 4 1 7.75
p.AddRandomPoint 5 1 5.75
p.AddRandomPoint 0 2 6.75
p.AddRandomPoint 1 2 8.75
p.AddRandomPoint 2 2 9.75
p.AddRandomPoint 3 2 9.75
p.AddRandomPoint 4 2 8.75
p.AddRandomPoint 5 2 6.75
p.AddRandomPoint 0 3 6.75
p.AddRandomPoint 1 3 8.75
p.AddRandomPoint 2 3 9.75
p.AddRandomPoint 3 3 9.75
p.AddRandomPoint 4 3 8.75
p.AddRandomPoint 5 3 6.75
p.AddRandomPoint 0 4 5.75
p.AddRandomPoint 1 4 7.75
p.AddRandomPoint 2 4 8.75
p.AddRandomPoint 3 4 8.75
p.AddRandomPoint 4 4 7.75
p.AddRandomPoint 5 4 5.75
p.AddRandomPoint 0 5 3.75
p.AddRandomPoint 1 5 5.75
p.AddRandomPoint 2 5 6.75
p.AddRandomPoint 3 5 6.75
p.AddRandomPoint 4 5 5.75
p.AddRandomPoint 5 5 3.75
# patch at (40, 60)
p.AddRandomPoint 40 60 3.75
p.AddRandomPoint 41 60 5.75
p.AddRandomPoint 42 60 6.75
p.AddRandomPoint 43 60 6.75
p.AddRandomPoint 44 60 5.75
p.AddRandomPoint 45 60 3.75
p.AddRandomPoint 40 61 5.75
p.AddRandomPoint 41 61 7.75
p.AddRandomPoint 42 61 8.75
p.AddRandomPoint 43 61 8.75
p.AddRandomPoint 44 61 7.75
p.AddRandomPoint 45 61 5.75
p.AddRandomPoint 40 62 6.75
p.AddRandomPoint 41 62 8.75
p.AddRandomPoint 42 62 9.75
p.AddRandomPoint 43 62 9.75
p.AddRandomPoint 44 62 8.75
p.AddRandomPoint 45 62 6.75
p.AddRandomPoint 40 63 6.75
p.AddRandomPoint 41 63 8.75
p.AddRandomPoint 42 63 9.75
p.AddRandomPoint 43 63 9.75
p.AddRandomPoint 44 63 8.75
p.AddRandomPoint 45 63 6.75
p.AddRandomPoint 40 64 5.75
p.AddRandomPoint 41 64 7.75
p.AddRandomPoint 42 64 8.75
p.AddRandomPoint 43 64 8.75
p.AddRandomPoint 44 64 7.75
p.AddRandomPoint 45 64 5.75
p.AddRandomPoint 40 65 3.75
p.AddRandomPoint 41 65 5.75
p.AddRandomPoint 42 65 6.75
p.AddRandomPoint 43 65 6.75
p.AddRandomPoint 44 65 5.75
p.AddRandomPoint 45 65 3.75
# patch at (95, 95)
p.AddRandomPoint 95 95 3.75
p.AddRandomPoint 96 95 5.75
p.AddRandomPoint 97 95 6.75
p.AddRandomPoint 98 95 6.75
p.AddRandomPoint 99 95 5.75
p.AddRandomPoint 100 95 3.75
p.AddRandomPoint 95 96 5.75
p.AddRandomPoint 96 96 7.75
p.AddRandomPoint 97 96 8.75
p.AddRandomPoint 98 96 8.75
p.AddRandomPoint 99 96 7.75
p.AddRandomPoint 100 96 5.75
p.AddRandomPoint 95 97 6.75
p.AddRandomPoint 96 97 8.75
p.AddRandomPoint 97 97 9.75
p.AddRandomPoint 98 97 9.75
p.AddRandomPoint 99 97 8.75
p.AddRandomPoint 100 97 6.75
p.AddRandomPoint 95 98 6.75
p.AddRandomPoint 96 98 8.75
p.AddRandomPoint 97 98 9.75
p.AddRandomPoint 98 98 9.75
p.AddRandomPoint 99 98 8.75
p.AddRandomPoint 100 98 6.75
p.AddRandomPoint 95 99 5.75
p.AddRandomPoint 96 99 7.75
p.AddRandomPoint 97 99 8.75
p.AddRandomPoint 98 99 8.75
p.AddRandomPoint 99 99 7.75
p.AddRandomPoint 100 99 5.75
p.AddRandomPoint 95 100 3.75
p.AddRandomPoint 96 100 5.75
p.AddRandomPoint 97 100 6.75
p.AddRandomPoint 98 100 6.75
p.AddRandomPoint 99 100 5.75
p.AddRandomPoint 100 100 3.75
p.CalculatePlaqueContour
p.GetContourLineCount -> lines
expect lines == 15
p.GetLineValue_CtrlPntCount 0 &level &points
expect level ~= 7.000001
expect points > 3
p.GetLineCtrlPointXY 0 0 &x &y
expect x > 0
expect x < 5
p.GetLineValue_CtrlPntCount 14 &top &n
expect top ~= 9.000001
p.GetLineCtrlPointXY 14 0 &x14 &y14
expect x14 > 95
expect y14 > 95
p.GetLineCtrlPntCount 15 -> none
expect none == -1
canvas c 500 500
p.DrawContours c
save c plaques.png
p.LineToSHP "plaques"
