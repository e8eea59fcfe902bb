Maximize
 obj: 2 x + 3 y
Subject To
 c1: x + y <= 4
 c2: x - y >= -2
Bounds
 x <= 3
Generals
 y
End
