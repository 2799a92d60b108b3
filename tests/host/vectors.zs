# Stream lines of two vortices in a drift, from vector samples gridded by
# IIDW: traced, coloured by speed and drawn with their heads and single
# arrows, masked by a frame, and written as shapefiles. Run from the top
# folder of the tests' build.
strict
new z ZARVO.ZarvoCtrl.1
z.GetVectorLineCount &none
expect none == -1
z.InitialVector2D 60 8 0 0.3 4 20 1 8 "IIDW  "
z.AddRandomVectorPointsFromFile "examples/vectors.txt" -> samples
expect samples == 357
z.CalculateVector
z.GetVectorLineCount &lines
expect lines > 5
z.GetVectorLinePointCount 0 &points
expect points > 2
z.GetVectorLinePointPosAndValue 0 1 &x &y &u &v
expect x >= 0
expect x <= 1000
z.GetSpeedMinMax &slow &fast
expect slow < fast
z.GetVectorPointValues 300 250 &pu &pv &angle
expect pu > 0.3

canvas flow 1000 800
z.SetDefaultPositionValus 1000 800 0 1000 0 800
z.ResetVector2DLinePosition
z.ClearColorClass
z.AddNewElementToColorClass 0xFF0000
z.AddNewElementToColorClass 0x0000FF
z.ResetVectorLinesColor
z.DrawVectorLines flow
z.SetArrowLengthRange 8 30
z.DrawOrigionalVectors flow
z.DrawOneArrow flow 500 400 0x008000 2 -1
save flow out/streamlines.png

# Only what lies inside the frame is drawn.
canvas masked 1000 800
z.InitializeForMaskVectorLines
z.AddNewFrame "border"
z.AddFrmCtrlPoint 100 100
z.AddFrmCtrlPoint 900 100
z.AddFrmCtrlPoint 900 700
z.AddFrmCtrlPoint 100 700
z.AddFrmCtrlPoint 100 100
# The component keeps copies of the lines: a new calculation replaces the
# field's lines, and the masked picture still shows the ones handed over.
z.CalculateVector
z.MaskVectorLinesByFrame masked
z.DrawMaskedVectorLines masked
save masked out/streamlines_masked.png

z.InitializeSHPFile "out/streamlines" "vectorline"
z.CreateShapeFile
z.InitializeSHPFile "out/stream_segments" "vectorlineWithValue"
z.CreateShapeFile

# Arrows of the field by model: a slim arrow for slow and a broad one for
# fast flow, sampled on a coarse lattice, drawn filled and written as a
# polygon layer.
z.NewArrowModel 0 0.5 20 30
z.SetArrowModelColor 0xC0C0C0 0x404040
z.AddArrowModelVertex 0 -0.05
z.AddArrowModelVertex 0.7 -0.05
z.AddArrowModelVertex 0.7 -0.15
z.AddArrowModelVertex 1 0
z.AddArrowModelVertex 0.7 0.15
z.AddArrowModelVertex 0.7 0.05
z.AddArrowModelVertex 0 0.05
z.AddArrowModelVertex 0 -0.05
z.NewArrowModel 0.5 5 30 50
z.SetArrowModelColor 0x0000FF 0x000080
z.AddArrowModelVertex 0 -0.1
z.AddArrowModelVertex 0.6 -0.1
z.AddArrowModelVertex 0.6 -0.25
z.AddArrowModelVertex 1 0
z.AddArrowModelVertex 0.6 0.25
z.AddArrowModelVertex 0.6 0.1
z.AddArrowModelVertex 0 0.1
z.AddArrowModelVertex 0 -0.1
z.InitializeDrawDirectArrows
z.AddNewArrowForSHP 150 150
z.AddNewArrowForSHP 300 250
z.AddNewArrowForSHP 500 400
z.AddNewArrowForSHP 500 650
z.AddNewArrowForSHP 850 600
z.AddNewDirectArrow2 0.3 0.3 900 100
z.CreateAllArrows
canvas arrows 1000 800
z.DrawVectorLines arrows
z.DrawArrowsByModel arrows
save arrows out/arrows.png
z.InitializeSHPFile "out/arrows" "arrow"
z.CreateShapeFile
