new t ZTEST.TestCtrl.1
t.Twice 1 -> 
t.Store "unclosed
expect a =~ b
frobnicate now
t.Twice 1
canvas 9c 10 10
