# A sparse matrix and a triangulation of the script's own, contoured, and
# connected domains in the three neighbourhoods, read back group by group.
strict
new z ZARVO.ZarvoCtrl.1
# A 4 x 5 sparse matrix over x 0..40, y 0..30 with a peak of 18 at row 1,
# column 2; row 3 holds values only at its ends, so it makes no full cell.
z.InitialLargeSparseMatrix 4 5 0 40 0 30 5
z.AddLargeSparseMatrixPoint 0 0 2 -> r
expect r == 0
z.AddLargeSparseMatrixPoint 0 1 3
z.AddLargeSparseMatrixPoint 0 2 4
z.AddLargeSparseMatrixPoint 0 3 3
z.AddLargeSparseMatrixPoint 0 4 2
z.AddLargeSparseMatrixPoint 1 0 3
z.AddLargeSparseMatrixPoint 1 1 9
z.AddLargeSparseMatrixPoint 1 2 18
z.AddLargeSparseMatrixPoint 1 3 9
z.AddLargeSparseMatrixPoint 1 4 3
z.AddLargeSparseMatrixPoint 2 0 2
z.AddLargeSparseMatrixPoint 2 1 4
z.AddLargeSparseMatrixPoint 2 2 4
z.AddLargeSparseMatrixPoint 2 3 4
z.AddLargeSparseMatrixPoint 2 4 2
z.AddLargeSparseMatrixPoint 3 0 1
z.AddLargeSparseMatrixPoint 3 4 1
z.AddLargeSparseMatrixPoint 4 0 99 -> outside
expect outside == 0
z.AddCustomedStep 5
z.AddCustomedStep 15
z.CalculateLargeSparseMatrix
z.GetLineCount -> sparse
expect sparse == 2
z.GetLineValue 0 &v0
expect v0 == 5
z.IsCircle 0 &c0
expect c0 == 1
z.GetLineValue 1 &v1
expect v1 == 15
z.GetCtrlPointCount 1 &n1
expect n1 > 4
z.GetCtrlPoint 1 0 &x &y &value
expect value == 15
expect x > 10
expect x < 30
expect y > 0
expect y < 20
# A triangulation of four points around a low middle, step 2: rings at
# 2 and 4 across the four spokes; the last triangle names no point 9.
z.InitializeForCustomizedTIN 2
z.AddCustomizedTINPoint 0 0 5
z.AddCustomizedTINPoint 10 0 5
z.AddCustomizedTINPoint 10 10 5
z.AddCustomizedTINPoint 0 10 5
z.AddCustomizedTINPoint 5 5 1
z.AddTriangleToCustomizedTIN 0 1 4
z.AddTriangleToCustomizedTIN 1 2 4
z.AddTriangleToCustomizedTIN 2 3 4
z.AddTriangleToCustomizedTIN 3 0 4
z.AddTriangleToCustomizedTIN 0 1 9
z.CalculateForCustomizedTIN
z.GetLineCount -> tin
expect tin == 2
z.GetLineValue 0 &t0
expect t0 == 2
z.IsCircle 0 &tc0
expect tc0 == 1
z.GetCtrlPointCount 0 &tn0
expect tn0 == 5
z.GetCtrlPoint 0 0 &tx &ty &tv
expect tx ~= 6.25
expect ty ~= 3.75
z.GetLineValue 1 &t1
expect t1 == 4
# Two diagonal pairs and an L: (0,0) (1,1) | (0,3) (1,4) | (3,0) (3,1) (4,1)
z.InitializeConnectedDomain 5 5
z.GetConnectedDomainGroupCount -> none
expect none == 0
z.SetConnectedDomainPointTo1 0 0
z.SetConnectedDomainPointTo1 1 1
z.SetConnectedDomainPointTo1 0 3
z.SetConnectedDomainPointTo1 1 4
z.SetConnectedDomainPointTo1 3 0
z.SetConnectedDomainPointTo1 3 1
z.SetConnectedDomainPointTo1 4 1
z.SearchConnectedDomain "Edge"
z.GetConnectedDomainGroupCount -> edge
expect edge == 6
z.GetConnectedDomainGroupIndex 3 1 -> l
expect l == 4
z.GetConnectedDomainPtCntInGroup 4 -> lcells
expect lcells == 3
z.GetConnectedDomainPntFromGroup 4 2 &row &col
expect row == 4
expect col == 1
z.InitializeConnectedDomain 5 5
z.SetConnectedDomainPointTo1 0 0
z.SetConnectedDomainPointTo1 1 1
z.SetConnectedDomainPointTo1 0 3
z.SetConnectedDomainPointTo1 1 4
z.SetConnectedDomainPointTo1 3 0
z.SetConnectedDomainPointTo1 3 1
z.SetConnectedDomainPointTo1 4 1
z.SearchConnectedDomain "corner"
z.GetConnectedDomainGroupCount -> corner
expect corner == 5
z.GetConnectedDomainGroupIndex 4 1 -> c41
z.GetConnectedDomainGroupIndex 3 0 -> c30
expect c41 == c30
z.InitializeConnectedDomain 5 5
z.SetConnectedDomainPointTo1 0 0
z.SetConnectedDomainPointTo1 1 1
z.SetConnectedDomainPointTo1 0 3
z.SetConnectedDomainPointTo1 1 4
z.SetConnectedDomainPointTo1 3 0
z.SetConnectedDomainPointTo1 3 1
z.SetConnectedDomainPointTo1 4 1
z.SearchConnectedDomain ""
z.GetConnectedDomainGroupCount -> both
expect both == 4
z.GetConnectedDomainPtCntInGroup 2 -> lall
expect lall == 3
z.GetConnectedDomainPntFromGroup 1 1 &r1 &c1
expect r1 == 1
expect c1 == 4
z.GetConnectedDomainGroupIndex 2 2 -> unset
expect unset == -1
