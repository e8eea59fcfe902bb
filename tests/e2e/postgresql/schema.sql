-- Tables of the PostgreSQL case (names in lower case, as PostgreSQL keeps them).
CREATE TABLE s (id integer PRIMARY KEY, s text, x double precision, y integer);
INSERT INTO s VALUES (2, 'plant2', 2.5, 3), (1, 'plant1', 1.5, 2), (3, 'plant3', 3.5, 4);
CREATE TABLE result (id integer PRIMARY KEY, name varchar(64), val double precision);
INSERT INTO result (id) VALUES (10), (20), (30), (40);
