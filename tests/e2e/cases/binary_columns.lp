\ Binary and general integer columns.
Maximize
 profit: 5 x + 3 y + 2 z
Subject To
 cap: 4 x + 3 y + z <= 6
Bounds
 z <= 3
Binaries
 x
Generals
 z
End
