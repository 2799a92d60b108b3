strict
new z ZARVO.ZarvoCtrl.1
canvas c 80 60
z.GetCtrlPoint 0 1 &x &y &v
z.GetLineCount -> n
on z Event stop 50
on z Event set a 1 b 2
on z Event quiet
expect n ~= 12
expect n != 0x1F
pixel c 10 20 -> p
save c "out/a b.png"
release z
z.Call "unterminated
