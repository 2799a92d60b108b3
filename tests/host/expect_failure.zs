new t ZTEST.TestCtrl.1
t.Twice 2 -> n
expect n == 5
expect n ~= 4.000001
t.Twice 3 -> m
expect m >= 6
