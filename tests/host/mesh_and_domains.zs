# Connected domains in the three neighbourhoods, read back group by group.
strict
new z ZARVO.ZarvoCtrl.1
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
