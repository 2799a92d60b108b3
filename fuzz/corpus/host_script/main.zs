# The main job: scattered elevation samples read from examples/samples.txt
# (x y z per line), gridded by IIDW from the 12 nearest samples on 100 grid
# lines, contoured every 10 units; the contour polygons are coloured by a
# colour class and drawn with the lines and coordinate lines into
# out/map.png, and lines and polygons are written as the shapefiles
# out/contours.shp and out/polygons.shp. Run from the repository's top folder.
strict
new z ZARVO.ZarvoCtrl.1
z.InitialRandomIIDW 100 12 10 2
z.AddRandomPointsFromFile "examples/samples.txt" -> samples
expect samples == 400
z.GetMinMaxXYFromRandomPoints &x1 &x2 &y1 &y2
z.CalculateRandom
z.GetLineCount -> lines
expect lines > 5
z.GetSstValueFromXY 280 560 &hill
expect hill > 150
z.GetSstValueFromXY 520 420 &valley
expect valley < 100

# Polygons coloured from blue (low) through green to red (high).
z.ConvertToPolygon &built
expect built == 1
z.GetPolygonCount &polygons
expect polygons > 5
z.ClearColorClass
z.AddNewElementToColorClass 0xFF0000
z.AddNewElementToColorClass 0x00FF00
z.AddNewElementToColorClass 0x0000FF
z.ResetPolygonsColor -1

canvas map 1000 800
z.SetDefaultPositionValus 1000 800 0 1000 0 800
z.ResetPolyPosition
z.DrawAllPolygons map
z.ResetContourPosition
z.DrawContours map
z.InitializeCoordinatesLines 0 1000 0 800 200 50
z.SetCoordinateLinesProperty "subLine" 0x808080 "DOT" 1
z.DrawCoordinatesLines map
save map out/map.png

# The contour lines and polygons as shapefiles.
z.InitializeSHPFile "out/contours" "line"
z.CreateShapeFile
z.InitializeSHPFile "out/polygons" "polygon"
z.CreateShapeFile
