# The gridded samples of examples/samples.txt with their contour lines sent
# to the 3-D view, which writes view3d.png into the current folder; the
# control's own lines stay, and a later gridding traces its lines again.
strict
new z ZARVO.ZarvoCtrl.1
z.InitialRandomIIDW 80 12 10 2
z.AddRandomPointsFromFile "examples/samples.txt" -> samples
expect samples == 400
z.CalculateRandom
z.GetLineCount -> lines
expect lines > 5
z.ClearColorClass
z.AddNewElementToColorClass 0xFF0000
z.AddNewElementToColorClass 0x00FF00
z.AddNewElementToColorClass 0x0000FF
z.Set3DAxisName "East" "North" "Elevation"
z.Set3DScalarBar "Elevation" 0 0 0 0 0 0 1 6
z.Set3DLineColor 0x202020
z.SetOutputTo3D 0 0 0 0 50
z.GetLineCount -> kept
expect kept == lines
z.CalculateRandom
z.GetLineCount -> again
expect again == lines
z.Test3D 0 0 1 0 1
