"""The benchmark's model families: deterministic data and the same model
written in PRAXO's modeling language and in GNU MathProg.

Every family is scaled by one parameter n; data come from a fixed linear
congruential generator, so every run (and every system) sees the same
numbers. Each family also writes a plain data file for the floor program
(bench/floor.cpp), which builds the same matrix through CLP's own API.
"""


class Lcg:
    """Park-Miller minimal standard generator: the same stream in every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self, low, high):
        """An integer in [low, high]."""
        self.state = (self.state * 48271) % 2147483647
        return low + self.state % (high - low + 1)


def numbers_block(values, per_line=20):
    """Numbers as text lines of at most per_line values."""
    values = [str(v) for v in values]
    return "\n".join(" ".join(values[k:k + per_line]) for k in range(0, len(values), per_line))


class Family:
    name = ""
    kind = ""          # LP, MIP or NLP
    has_mathprog = True
    exportable = True  # the MPS writer can hold it
    compare_loopop = False  # also timed with the loop optimisation off

    def sizes(self):
        """The values of n the runner measures, from ~1e4 to >= 2e6 nonzeros."""
        raise NotImplementedError

    def nonzeros(self, n):
        """Matrix nonzeros, objective row included."""
        raise NotImplementedError


class Transport(Family):
    """Dense transportation LP: n sources, n sinks, every route open."""
    name, kind = "transport", "LP"

    def sizes(self):
        return [58, 100, 183, 316, 577, 817]

    def nonzeros(self, n):
        return 3 * n * n

    def data(self, n):
        rng = Lcg(12345 + n)
        cost = [rng.next(1, 99) for _ in range(n * n)]
        demand = [rng.next(10, 50) for _ in range(n)]
        share = sum(demand) * 6 // (5 * n) + 1  # supply 20 % above demand
        supply = [share + rng.next(0, 10) for _ in range(n)]
        return {"cost": cost, "demand": demand, "supply": supply}

    def praxo(self, n, d):
        return f"""MODEL:
SETS:
 SRC /1..{n}/: SUPPLY;
 DST /1..{n}/: DEMAND;
 ROUTE( SRC, DST): COST, X;
ENDSETS
DATA:
SUPPLY =
{numbers_block(d["supply"])};
DEMAND =
{numbers_block(d["demand"])};
COST =
{numbers_block(d["cost"])};
ENDDATA
MIN = @SUM( ROUTE( I, J): COST( I, J) * X( I, J));
@FOR( SRC( I): @SUM( DST( J): X( I, J)) <= SUPPLY( I));
@FOR( DST( J): @SUM( SRC( I): X( I, J)) >= DEMAND( J));
END
"""

    def mathprog(self, n, d):
        rows = "\n".join(f"{i + 1} " + " ".join(str(v) for v in d["cost"][i * n:(i + 1) * n])
                         for i in range(n))
        return f"""param n integer > 0;
set SRC := 1..n;
set DST := 1..n;
param supply{{SRC}};
param demand{{DST}};
param cost{{SRC, DST}};
var x{{SRC, DST}} >= 0;
minimize total: sum{{i in SRC, j in DST}} cost[i,j] * x[i,j];
s.t. sup{{i in SRC}}: sum{{j in DST}} x[i,j] <= supply[i];
s.t. dem{{j in DST}}: sum{{i in SRC}} x[i,j] >= demand[j];
data;
param n := {n};
param supply := {" ".join(f"{i + 1} {v}" for i, v in enumerate(d["supply"]))};
param demand := {" ".join(f"{j + 1} {v}" for j, v in enumerate(d["demand"]))};
param cost : {" ".join(str(j + 1) for j in range(n))} :=
{rows};
end;
"""

    def floor_data(self, n, d):
        return f"transport {n}\n" + "\n".join(
            " ".join(str(v) for v in d[key]) for key in ("supply", "demand", "cost")) + "\n"


class PMedian(Family):
    """p-median facility location: n customers that are also the sites, p = n/10
    open sites (binary), every customer assigned to one open site; the distances
    are computed in the model from the customers' coordinates."""
    name, kind = "pmedian", "MIP"

    def sizes(self):
        return [50, 87, 158, 274, 500, 708]

    def nonzeros(self, n):
        return 4 * n * n + n

    def p(self, n):
        return max(2, n // 10)

    def data(self, n):
        rng = Lcg(54321 + n)
        return {"x": [rng.next(0, 1000) for _ in range(n)], "y": [rng.next(0, 1000) for _ in range(n)]}

    def praxo(self, n, d):
        return f"""MODEL:
SETS:
 NODE /1..{n}/: XC, YC, OPEN;
 ARC( NODE, NODE): ASSIGN;
ENDSETS
DATA:
P = {self.p(n)};
XC =
{numbers_block(d["x"])};
YC =
{numbers_block(d["y"])};
ENDDATA
MIN = @SUM( ARC( I, J): @SQRT( ( XC( I) - XC( J))^2 + ( YC( I) - YC( J))^2) * ASSIGN( I, J));
@FOR( NODE( I): @SUM( NODE( J): ASSIGN( I, J)) = 1);
@FOR( ARC( I, J): ASSIGN( I, J) <= OPEN( J));
@SUM( NODE( J): OPEN( J)) = P;
@FOR( NODE( J): @BIN( OPEN( J)));
END
"""

    def mathprog(self, n, d):
        return f"""param n integer > 0;
param p integer > 0;
set NODE := 1..n;
param xc{{NODE}};
param yc{{NODE}};
var assign{{NODE, NODE}} >= 0;
var open{{NODE}} binary;
minimize total: sum{{i in NODE, j in NODE}}
    sqrt((xc[i] - xc[j])^2 + (yc[i] - yc[j])^2) * assign[i,j];
s.t. one{{i in NODE}}: sum{{j in NODE}} assign[i,j] = 1;
s.t. link{{i in NODE, j in NODE}}: assign[i,j] <= open[j];
s.t. count: sum{{j in NODE}} open[j] = p;
data;
param n := {n};
param p := {self.p(n)};
param xc := {" ".join(f"{i + 1} {v}" for i, v in enumerate(d["x"]))};
param yc := {" ".join(f"{i + 1} {v}" for i, v in enumerate(d["y"]))};
end;
"""

    def floor_data(self, n, d):
        return f"pmedian {n} {self.p(n)}\n" + " ".join(map(str, d["x"])) + "\n" + \
            " ".join(map(str, d["y"])) + "\n"


class Balance(Family):
    """Matrix balancing: the n x n matrix nearest (least squares) to a given one
    with given row and column sums. The objective is a sum of n^2 squares; the
    rows are linear. MathProg has no nonlinear rows, and MPS holds none either."""
    name, kind = "balance", "NLP"
    has_mathprog = False
    exportable = False

    def sizes(self):
        return [58, 100, 183, 316, 577, 817]

    def nonzeros(self, n):
        return 3 * n * n

    def data(self, n):
        rng = Lcg(777 + n)
        target = [rng.next(1, 99) for _ in range(n * n)]
        rows = [sum(target[i * n:(i + 1) * n]) + rng.next(-20, 20) for i in range(n)]
        cols = [sum(target[i * n + j] for i in range(n)) for j in range(n)]
        cols[0] += sum(rows) - sum(cols)  # the sums must agree
        return {"target": target, "rows": rows, "cols": cols}

    def praxo(self, n, d):
        return f"""MODEL:
SETS:
 ROW /1..{n}/: RSUM;
 COL /1..{n}/: CSUM;
 CELL( ROW, COL): A, X;
ENDSETS
DATA:
RSUM =
{numbers_block(d["rows"])};
CSUM =
{numbers_block(d["cols"])};
A =
{numbers_block(d["target"])};
ENDDATA
MIN = @SUM( CELL( I, J): ( X( I, J) - A( I, J))^2);
@FOR( ROW( I): @SUM( COL( J): X( I, J)) = RSUM( I));
@FOR( COL( J): @SUM( ROW( I): X( I, J)) = CSUM( J));
END
"""

    def floor_data(self, n, d):
        return f"balance {n}\n" + "\n".join(
            " ".join(str(v) for v in d[key]) for key in ("rows", "cols", "target")) + "\n"


class Network(Family):
    """Sparse minimum-cost flow: n nodes, each with arcs to ten others (the
    next node among them, so every node is reached), node 1 supplies one unit
    to every other node. Its flow balance rows sum over the arcs leaving and
    entering a node: loops over a sparse derived set that bind one of their
    positions to the enclosing loop, which the loop optimisation (LOOPOP 1)
    splits; the runner also times them with LOOPOP 0."""
    name, kind = "network", "LP"
    has_mathprog = False
    compare_loopop = True
    degree = 10

    def sizes(self):
        return [334, 1000, 3334, 13334, 33334, 66667]

    def nonzeros(self, n):
        return 3 * n * self.degree

    def arcs(self, n):
        rng = Lcg(4242 + n)
        arcs = []
        for i in range(1, n + 1):
            heads = {i % n + 1}
            while len(heads) < self.degree:
                j = rng.next(1, n)
                if j != i:
                    heads.add(j)
            arcs.extend((i, j) for j in sorted(heads))
        return arcs

    def data(self, n):
        rng = Lcg(999 + n)
        arcs = self.arcs(n)
        return {"arcs": arcs, "cost": [rng.next(1, 99) for _ in arcs],
                "supply": [n - 1] + [-1] * (n - 1)}

    def praxo(self, n, d):
        members = ",\n".join(", ".join(f"{i} {j}" for i, j in d["arcs"][k:k + 10])
                              for k in range(0, len(d["arcs"]), 10))
        return f"""MODEL:
SETS:
 NODE /1..{n}/: SUPPLY;
 ARC( NODE, NODE) /
{members}/: COST, FLOW;
ENDSETS
DATA:
SUPPLY =
{numbers_block(d["supply"])};
COST =
{numbers_block(d["cost"])};
ENDDATA
MIN = @SUM( ARC( I, J): COST( I, J) * FLOW( I, J));
@FOR( NODE( K): @SUM( ARC( K, J): FLOW( K, J)) - @SUM( ARC( I, K): FLOW( I, K)) = SUPPLY( K));
END
"""

    def floor_data(self, n, d):
        return f"network {n} {len(d['arcs'])}\n" + " ".join(map(str, d["supply"])) + "\n" + "\n".join(
            f"{i} {j} {c}" for (i, j), c in zip(d["arcs"], d["cost"])) + "\n"


FAMILIES = [Transport(), PMedian(), Balance(), Network()]
