new t ZTEST.TestCtrl.1
t.Twice 21 -> r
expect r == 42
