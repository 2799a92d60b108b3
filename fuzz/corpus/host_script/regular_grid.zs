# A regular grid of 9 x 9 nodes (a hill and a hollow), contoured every 10
# units with corner cutting; the lines are read back, the contour polygons are
# built and coloured by a colour class, and polygons, lines and coordinate
# lines are drawn into out/regular_grid.png.
strict
new z ZARVO.ZarvoCtrl.1
z.Initial 9 9 10 0 0
z.AddPoint 0 0 0 0 50.281
z.AddPoint 0 1 12.5 0 50.613
z.AddPoint 0 2 25 0 50.845
z.AddPoint 0 3 37.5 0 50.235
z.AddPoint 0 4 50 0 47.706
z.AddPoint 0 5 62.5 0 43.595
z.AddPoint 0 6 75 0 41.261
z.AddPoint 0 7 87.5 0 43.172
z.AddPoint 0 8 100 0 46.861
z.AddPoint 1 0 0 12.5 51.252
z.AddPoint 1 1 12.5 12.5 52.751
z.AddPoint 1 2 25 12.5 54.004
z.AddPoint 1 3 37.5 12.5 52.553
z.AddPoint 1 4 50 12.5 45.337
z.AddPoint 1 5 62.5 12.5 33.606
z.AddPoint 1 6 75 12.5 26.817
z.AddPoint 1 7 87.5 12.5 31.724
z.AddPoint 1 8 100 12.5 41.572
z.AddPoint 2 0 0 25 53.940
z.AddPoint 2 1 12.5 25 58.708
z.AddPoint 2 2 25 25 63.170
z.AddPoint 2 3 37.5 25 61.594
z.AddPoint 2 4 50 25 48.441
z.AddPoint 2 5 62.5 25 27.068
z.AddPoint 2 6 75 25 14.232
z.AddPoint 2 7 87.5 25 21.148
z.AddPoint 2 8 100 25 36.602
z.AddPoint 3 0 0 37.5 58.762
z.AddPoint 3 1 12.5 37.5 69.425
z.AddPoint 3 2 25 37.5 80.027
z.AddPoint 3 3 37.5 37.5 80.455
z.AddPoint 3 4 50 37.5 63.773
z.AddPoint 3 5 62.5 37.5 36.684
z.AddPoint 3 6 75 37.5 19.358
z.AddPoint 3 7 87.5 37.5 23.529
z.AddPoint 3 8 100 37.5 37.461
z.AddPoint 4 0 0 50 63.763
z.AddPoint 4 1 12.5 50 80.561
z.AddPoint 4 2 25 50 97.726
z.AddPoint 4 3 37.5 50 101.348
z.AddPoint 4 4 50 50 84.567
z.AddPoint 4 5 62.5 50 57.344
z.AddPoint 4 6 75 50 38.538
z.AddPoint 4 7 87.5 50 36.683
z.AddPoint 4 8 100 50 43.244
z.AddPoint 5 0 0 62.5 65.276
z.AddPoint 5 1 12.5 62.5 83.940
z.AddPoint 5 2 25 62.5 103.212
z.AddPoint 5 3 37.5 62.5 108.512
z.AddPoint 5 4 50 62.5 93.977
z.AddPoint 5 5 62.5 62.5 70.414
z.AddPoint 5 6 75 62.5 53.192
z.AddPoint 5 7 87.5 62.5 47.485
z.AddPoint 5 8 100 62.5 48.118
z.AddPoint 6 0 0 75 61.980
z.AddPoint 6 1 12.5 75 76.623
z.AddPoint 6 2 25 75 91.793
z.AddPoint 6 3 37.5 75 96.273
z.AddPoint 6 4 50 75 85.909
z.AddPoint 6 5 62.5 75 69.112
z.AddPoint 6 6 75 75 56.529
z.AddPoint 6 7 87.5 75 51.131
z.AddPoint 6 8 100 75 49.944
z.AddPoint 7 0 0 87.5 56.639
z.AddPoint 7 1 12.5 87.5 64.755
z.AddPoint 7 2 25 87.5 73.170
z.AddPoint 7 3 37.5 87.5 75.701
z.AddPoint 7 4 50 87.5 70.110
z.AddPoint 7 5 62.5 87.5 61.052
z.AddPoint 7 6 75 87.5 54.215
z.AddPoint 7 7 87.5 87.5 51.086
z.AddPoint 7 8 100 87.5 50.180
z.AddPoint 8 0 0 100 52.600
z.AddPoint 8 1 12.5 100 55.778
z.AddPoint 8 2 25 100 59.074
z.AddPoint 8 3 37.5 100 60.070
z.AddPoint 8 4 50 100 57.894
z.AddPoint 8 5 62.5 100 54.368
z.AddPoint 8 6 75 100 51.703
z.AddPoint 8 7 87.5 100 50.466
z.AddPoint 8 8 100 100 50.089
z.Calculate 0 0
z.GetLineCount -> lines
expect lines > 3
z.GetLineValue 0 &level
z.GetCtrlPointCount 0 &points
expect points > 2
z.GetCtrlPoint 0 0 &x &y &value
expect value == level
z.IsCircle 0 &closed
z.GetContourLineRect 0 &x1 &x2 &y1 &y2
expect x1 >= 0
expect x2 <= 100
z.GetSstValueFromXY 35 62.5 &top
expect top > 100

# Polygons coloured from blue (low) through green to red (high).
z.ConvertToPolygon &built
expect built == 1
z.GetPolygonCount &polygons
expect polygons > 3
z.ClearColorClass
z.AddNewElementToColorClass 0xFF0000
z.AddNewElementToColorClass 0x00FF00
z.AddNewElementToColorClass 0x0000FF
z.ResetPolygonsColor -1

canvas map 600 600
z.SetDefaultPositionValus 600 600 -5 105 -5 105
z.ResetPolyPosition
z.DrawAllPolygons map
z.ResetContourPosition
z.DrawContours map
z.InitializeCoordinatesLines 0 100 0 100 50 10
z.SetCoordinateLinesProperty "subLine" 0x808080 "DOT" 1
z.DrawCoordinatesLines map
save map out/regular_grid.png

