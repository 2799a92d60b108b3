# Morphology from a drawn mask to shapefiles: a thick T, a thin line with a
# spur one cell long, and three small spots on a grid of 14 rows and 16
# columns. The mask is thinned to a skeleton, the spur is pruned, the spots
# are removed, and the skeleton is written as polygons around its cells and
# as lines, out/morphology_polygons.shp and out/morphology_lines.shp.
#
#   ................
#   ................
#   ..############..
#   ..############..
#   ..############..
#   .......###......
#   .......###......
#   .......###......
#   .......###......
#   ................
#   ....#########...
#   ........#.......
#   .##.........#...
#   ................
strict
new z ZARVO.ZarvoCtrl.1
z.MatMorpInitialize 14 16 0
z.MatMorpSetItemTo1 2 2 -> set
z.MatMorpSetItemTo1 2 3 -> set
z.MatMorpSetItemTo1 2 4 -> set
z.MatMorpSetItemTo1 2 5 -> set
z.MatMorpSetItemTo1 2 6 -> set
z.MatMorpSetItemTo1 2 7 -> set
z.MatMorpSetItemTo1 2 8 -> set
z.MatMorpSetItemTo1 2 9 -> set
z.MatMorpSetItemTo1 2 10 -> set
z.MatMorpSetItemTo1 2 11 -> set
z.MatMorpSetItemTo1 2 12 -> set
z.MatMorpSetItemTo1 2 13 -> set
z.MatMorpSetItemTo1 3 2 -> set
z.MatMorpSetItemTo1 3 3 -> set
z.MatMorpSetItemTo1 3 4 -> set
z.MatMorpSetItemTo1 3 5 -> set
z.MatMorpSetItemTo1 3 6 -> set
z.MatMorpSetItemTo1 3 7 -> set
z.MatMorpSetItemTo1 3 8 -> set
z.MatMorpSetItemTo1 3 9 -> set
z.MatMorpSetItemTo1 3 10 -> set
z.MatMorpSetItemTo1 3 11 -> set
z.MatMorpSetItemTo1 3 12 -> set
z.MatMorpSetItemTo1 3 13 -> set
z.MatMorpSetItemTo1 4 2 -> set
z.MatMorpSetItemTo1 4 3 -> set
z.MatMorpSetItemTo1 4 4 -> set
z.MatMorpSetItemTo1 4 5 -> set
z.MatMorpSetItemTo1 4 6 -> set
z.MatMorpSetItemTo1 4 7 -> set
z.MatMorpSetItemTo1 4 8 -> set
z.MatMorpSetItemTo1 4 9 -> set
z.MatMorpSetItemTo1 4 10 -> set
z.MatMorpSetItemTo1 4 11 -> set
z.MatMorpSetItemTo1 4 12 -> set
z.MatMorpSetItemTo1 4 13 -> set
z.MatMorpSetItemTo1 5 7 -> set
z.MatMorpSetItemTo1 5 8 -> set
z.MatMorpSetItemTo1 5 9 -> set
z.MatMorpSetItemTo1 6 7 -> set
z.MatMorpSetItemTo1 6 8 -> set
z.MatMorpSetItemTo1 6 9 -> set
z.MatMorpSetItemTo1 7 7 -> set
z.MatMorpSetItemTo1 7 8 -> set
z.MatMorpSetItemTo1 7 9 -> set
z.MatMorpSetItemTo1 8 7 -> set
z.MatMorpSetItemTo1 8 8 -> set
z.MatMorpSetItemTo1 8 9 -> set
z.MatMorpSetItemTo1 10 4 -> set
z.MatMorpSetItemTo1 10 5 -> set
z.MatMorpSetItemTo1 10 6 -> set
z.MatMorpSetItemTo1 10 7 -> set
z.MatMorpSetItemTo1 10 8 -> set
z.MatMorpSetItemTo1 10 9 -> set
z.MatMorpSetItemTo1 10 10 -> set
z.MatMorpSetItemTo1 10 11 -> set
z.MatMorpSetItemTo1 10 12 -> set
z.MatMorpSetItemTo1 11 8 -> set
z.MatMorpSetItemTo1 12 1 -> set
z.MatMorpSetItemTo1 12 2 -> set
z.MatMorpSetItemTo1 12 12 -> set
expect set != 0

# Thinned without removing edge bumps, so that the spur stays to be pruned.
z.MatMorpCalSkeleton 0
z.MatMorpGetSkeletonElement 3 5 -> bar
expect bar == 1
z.MatMorpGetSkeletonElement 2 5 -> edge
expect edge == 0
z.MatMorpGetSkeletonElement 6 8 -> stem
expect stem == 1
z.MatMorpGetSkeletonElement 11 8 -> spur
expect spur == 1
z.MatMorpDeleteSmallBranches
z.MatMorpGetSkeletonElement 11 8 -> spur
expect spur == 0
z.MatMorpGetSkeletonElement 10 8 -> junction
expect junction == 1

# Spots of up to three cells go: none of their values lies above 1000.
z.MatMorpGetElement 12 1 -> spot
expect spot == 1
z.MatMorpSetItemValue 12 12 250
z.MatMorpDeleteSpots 3
z.MatMorpGetElement 12 1 -> spot
expect spot == 0
z.MatMorpGetElement 12 12 -> spot
expect spot == 0
z.MatMorpGetElement 10 4 -> line
expect line == 1

# One node per cell: the frame's 16 x 14 units over 15 node steps.
z.MatMorpGradToSHPPolygons "out/morphology_polygons" 16 0 15 0 13
z.GetRowCol &rows &cols
expect rows == 14
expect cols == 16
z.MatMorpGradToSHPLine "out/morphology_lines" 0 0 15 0 13
z.MatMorpGetSkeletonElement 3 5 -> bar
expect bar == 0
