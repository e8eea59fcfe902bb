Maximize
obj: 1e308 x + y
Subject To
c1: x + y <= 3
End
