# The main job: scattered elevation samples read from examples/samples.txt
# (x y z per line), gridded by IIDW from the 12 nearest samples on 100 grid
# lines, contoured every 10 units; the contour polygons are coloured by a
# colour class and drawn with the lines and coordinate lines into
# out/map.png, and lines and polygons are written as the shapefiles
# out/contours.shp and out/polygons.shp; the surface in 3-D goes to
# view3d.png in the picture folder. Run from the repository's top folder.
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

# The gridded surface with its contour lines in 3-D, as view3d.png in the
# host's picture folder (scripts/run-example.sh names out/).
z.Set3DAxisName "East" "North" "Elevation"
z.Set3DScalarBar "Elevation" 0 0 0 0 0 0 1 6
z.SetOutputTo3D 0 0 0 0 80
z.GetLineCount -> kept
expect kept == lines

# Stream lines of two vortices in a drift: vector samples from
# examples/vectors.txt (x y u v per line), gridded by IIDW, traced and
# drawn coloured by speed with a head every 8 points into out/streamlines.png.
z.InitialVector2D 60 8 0 0.3 4 20 1 8 "IIDW"
z.AddRandomVectorPointsFromFile "examples/vectors.txt" -> vectors
expect vectors == 357
z.CalculateVector
z.GetVectorLineCount &streamLines
expect streamLines > 5
canvas flow 1000 800
z.ResetVector2DLinePosition
z.ClearColorClass
z.AddNewElementToColorClass 0xFF0000
z.AddNewElementToColorClass 0x0000FF
z.ResetVectorLinesColor
z.DrawVectorLines flow
save flow out/streamlines.png
