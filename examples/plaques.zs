# The plaque control: three separate patches of soundings (a hill, a
# ramp and a basin) contoured each on its own, so that no contour bridges
# the empty ground between them. The merged lines are drawn into
# out/plaques.png and written as the line shapefile out/plaques.shp.
strict
new p ZARVOPLUS.ZarvoPlusCtrl.1
p.InitializeZarvoPlus 1
p.AddLineStep 2
p.AddLineStep 4
p.AddLineStep 6
p.AddLineStep 8
p.SetDefaultPositionValus 600 600 0 120 0 120
p.ClearColorClass
p.AddNewElementToColorClass 0xFF0000
p.AddNewElementToColorClass 0x00AA00
p.AddNewElementToColorClass 0x0000FF
p.ResetContoursColor
# a hill
p.AddRandomPoint 10 10 -1.8
p.AddRandomPoint 11 10 1.2
p.AddRandomPoint 12 10 3
p.AddRandomPoint 13 10 3.6
p.AddRandomPoint 14 10 3
p.AddRandomPoint 15 10 1.2
p.AddRandomPoint 16 10 -1.8
p.AddRandomPoint 10 11 1.2
p.AddRandomPoint 11 11 4.2
p.AddRandomPoint 12 11 6
p.AddRandomPoint 13 11 6.6
p.AddRandomPoint 14 11 6
p.AddRandomPoint 15 11 4.2
p.AddRandomPoint 16 11 1.2
p.AddRandomPoint 10 12 3
p.AddRandomPoint 11 12 6
p.AddRandomPoint 12 12 7.8
p.AddRandomPoint 13 12 8.4
p.AddRandomPoint 14 12 7.8
p.AddRandomPoint 15 12 6
p.AddRandomPoint 16 12 3
p.AddRandomPoint 10 13 3.6
p.AddRandomPoint 11 13 6.6
p.AddRandomPoint 12 13 8.4
p.AddRandomPoint 13 13 9
p.AddRandomPoint 14 13 8.4
p.AddRandomPoint 15 13 6.6
p.AddRandomPoint 16 13 3.6
p.AddRandomPoint 10 14 3
p.AddRandomPoint 11 14 6
p.AddRandomPoint 12 14 7.8
p.AddRandomPoint 13 14 8.4
p.AddRandomPoint 14 14 7.8
p.AddRandomPoint 15 14 6
p.AddRandomPoint 16 14 3
p.AddRandomPoint 10 15 1.2
p.AddRandomPoint 11 15 4.2
p.AddRandomPoint 12 15 6
p.AddRandomPoint 13 15 6.6
p.AddRandomPoint 14 15 6
p.AddRandomPoint 15 15 4.2
p.AddRandomPoint 16 15 1.2
p.AddRandomPoint 10 16 -1.8
p.AddRandomPoint 11 16 1.2
p.AddRandomPoint 12 16 3
p.AddRandomPoint 13 16 3.6
p.AddRandomPoint 14 16 3
p.AddRandomPoint 15 16 1.2
p.AddRandomPoint 16 16 -1.8
# a ramp
p.AddRandomPoint 60 80 0
p.AddRandomPoint 61 80 1
p.AddRandomPoint 62 80 2
p.AddRandomPoint 63 80 3
p.AddRandomPoint 64 80 4
p.AddRandomPoint 65 80 5
p.AddRandomPoint 66 80 6
p.AddRandomPoint 67 80 7
p.AddRandomPoint 68 80 8
p.AddRandomPoint 60 81 0
p.AddRandomPoint 61 81 1
p.AddRandomPoint 62 81 2
p.AddRandomPoint 63 81 3
p.AddRandomPoint 64 81 4
p.AddRandomPoint 65 81 5
p.AddRandomPoint 66 81 6
p.AddRandomPoint 67 81 7
p.AddRandomPoint 68 81 8
p.AddRandomPoint 60 82 0
p.AddRandomPoint 61 82 1
p.AddRandomPoint 62 82 2
p.AddRandomPoint 63 82 3
p.AddRandomPoint 64 82 4
p.AddRandomPoint 65 82 5
p.AddRandomPoint 66 82 6
p.AddRandomPoint 67 82 7
p.AddRandomPoint 68 82 8
p.AddRandomPoint 60 83 0
p.AddRandomPoint 61 83 1
p.AddRandomPoint 62 83 2
p.AddRandomPoint 63 83 3
p.AddRandomPoint 64 83 4
p.AddRandomPoint 65 83 5
p.AddRandomPoint 66 83 6
p.AddRandomPoint 67 83 7
p.AddRandomPoint 68 83 8
p.AddRandomPoint 60 84 0
p.AddRandomPoint 61 84 1
p.AddRandomPoint 62 84 2
p.AddRandomPoint 63 84 3
p.AddRandomPoint 64 84 4
p.AddRandomPoint 65 84 5
p.AddRandomPoint 66 84 6
p.AddRandomPoint 67 84 7
p.AddRandomPoint 68 84 8
# a basin
p.AddRandomPoint 100 114 6.25
p.AddRandomPoint 101 114 4.25
p.AddRandomPoint 102 114 3.25
p.AddRandomPoint 103 114 3.25
p.AddRandomPoint 104 114 4.25
p.AddRandomPoint 105 114 6.25
p.AddRandomPoint 100 115 4.25
p.AddRandomPoint 101 115 2.25
p.AddRandomPoint 102 115 1.25
p.AddRandomPoint 103 115 1.25
p.AddRandomPoint 104 115 2.25
p.AddRandomPoint 105 115 4.25
p.AddRandomPoint 100 116 3.25
p.AddRandomPoint 101 116 1.25
p.AddRandomPoint 102 116 0.25
p.AddRandomPoint 103 116 0.25
p.AddRandomPoint 104 116 1.25
p.AddRandomPoint 105 116 3.25
p.AddRandomPoint 100 117 3.25
p.AddRandomPoint 101 117 1.25
p.AddRandomPoint 102 117 0.25
p.AddRandomPoint 103 117 0.25
p.AddRandomPoint 104 117 1.25
p.AddRandomPoint 105 117 3.25
p.AddRandomPoint 100 118 4.25
p.AddRandomPoint 101 118 2.25
p.AddRandomPoint 102 118 1.25
p.AddRandomPoint 103 118 1.25
p.AddRandomPoint 104 118 2.25
p.AddRandomPoint 105 118 4.25
p.AddRandomPoint 100 119 6.25
p.AddRandomPoint 101 119 4.25
p.AddRandomPoint 102 119 3.25
p.AddRandomPoint 103 119 3.25
p.AddRandomPoint 104 119 4.25
p.AddRandomPoint 105 119 6.25
p.AddRandomPoint 0 0 0
p.AddRandomPoint 120 0 0
p.CalculatePlaqueContour
p.GetContourLineCount -> lines
expect lines > 5
canvas map 600 600
p.DrawContours map
save map out/plaques.png
p.LineToSHP "out/plaques"
