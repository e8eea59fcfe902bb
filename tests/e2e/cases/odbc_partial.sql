-- Tables of the database cases that fail part way.
-- Keyed by NAME: a model that lists the members in another order makes the
-- second row's name collide with a row not yet written.
CREATE TABLE K (NAME TEXT PRIMARY KEY, VAL DOUBLE);
INSERT INTO K VALUES ('B', 1), ('A', 2), ('C', 3);
-- Texts in typed number columns: none is a number, '12abc' only begins
-- with one.
CREATE TABLE TYPED (ID INTEGER PRIMARY KEY, X REAL, N NUMERIC, I INTEGER);
INSERT INTO TYPED VALUES (1, 0.1, 0.25, 3), (2, 'abc', 1, 1);
CREATE TABLE PREFIX (ID INTEGER PRIMARY KEY, X REAL);
INSERT INTO PREFIX VALUES (1, '12abc');
