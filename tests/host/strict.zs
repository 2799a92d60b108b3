strict
new t ZTEST.TestCtrl.1
t.Fail 5
t.Twice 1
