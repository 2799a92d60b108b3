# Every argument and result type, by-reference arguments, failures, message
# boxes, events and canvases, against the test control.
new t ZTEST.TestCtrl.1
t.Store 3 70000 1.5 2.25 "two\nlines \"quoted\"" 1
t.Load &a &b &c &d &s &f
expect b == 70000
expect c ~= 1.5
expect s == "two\nlines \"quoted\""
t.ResultI2 -> i2
t.ResultR4 -> r4
t.ResultR8 -> r8
t.ResultBSTR -> text
t.ResultBOOL -> flag
expect flag == -1
t.Twice b -> doubled
expect doubled == 140000
# a literal where a by-reference argument is declared goes to a temporary
t.Load 0 0 0 0 "x" 0
t.Fail -2147024809
t.Exhaust
t.Warn "careful"
on t Epoch stop 2
t.Train 5 -> epochs
expect epochs == 2
on t Distance set result 0.25 customed 1
on t Distance quiet
t.Kernel 3 -> k
expect k == 0.25
t.Nope
t.Twice "seven"
t.Twice 1 2
t.Twice 40000000000
new u NOPE.Nothing.1
canvas c 4 3
pixel c 3 2 -> p
expect p == 16777215
pixel c 4 0
save c host_calls.png
release t
t.Twice 1
