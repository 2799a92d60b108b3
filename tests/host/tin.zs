# Scattered samples from examples/samples.txt triangulated inside a border
# frame with a hole frame: the frames become edges, the samples outside the
# border and in the hole are dropped, and no triangle covers the hole. The
# triangles and their neighbours are read back, the network is contoured
# every 20 units, and the network and its lines are drawn into out/tin.png
# and the lines written as the shapefile out/tin_contours.shp.
strict
new z ZARVO.ZarvoCtrl.1
z.InitialRandomTINconstrain 1
z.AddRandomPointsFromFile "examples/samples.txt" -> samples
expect samples == 400

z.InitializeForMask
z.AddNewFrame "border"
z.AddFrmCtrlPointForTIN 50 50 100
z.AddFrmCtrlPointForTIN 950 50 100
z.AddFrmCtrlPointForTIN 950 750 100
z.AddFrmCtrlPointForTIN 50 750 100
z.AddNewFrame "hole"
z.AddFrmCtrlPointForTIN 400 300 90
z.AddFrmCtrlPointForTIN 600 300 90
z.AddFrmCtrlPointForTIN 600 500 90
z.AddFrmCtrlPointForTIN 400 500 90
z.CalculateRandom

z.GetRandomPointCountInFrm &frame &inner
expect frame == 8
expect inner > 250
expect inner < 400
z.GetTriangleCount &triangles
expect triangles > 400
z.GetTriangleEdgeCount &edges
expect edges > triangles
z.GetTrianglePoint 0 0 &x &y &value
expect x >= 50
expect x <= 950
z.GetTriangleNeighborsViaSelf 0 &n1 &n2 &n3
expect n1 >= 0
expect n1 < triangles
z.GetTriangleEdges 0 &e1 &e2 &e3
z.GetTriangleNeighborsViaEdge e1 &t1 &t2
expect t1 >= 0
z.GetTriangleEdgeEndPoints e1 &x1 &y1 &x2 &y2
expect x1 >= 50

z.TIN2Contours 20 ""
z.GetLineCount -> lines
expect lines > 5
z.GetCtrlPointCount 0 &points
expect points >= 2

canvas map 1000 800
z.SetDefaultPositionValus 1000 800 0 1000 0 800
z.DrawTIN map
z.ResetContourPosition
z.DrawContours map
save map out/tin.png
pixel map 500 400 -> hole
expect hole == 0xFFFFFF

z.InitializeSHPFile "out/tin_contours" "line"
z.CreateShapeFile
