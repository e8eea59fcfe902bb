-- The RESULTS data source of no_output_without_solution.
CREATE TABLE RES (ID INTEGER PRIMARY KEY, NAME TEXT, VAL DOUBLE);
INSERT INTO RES (ID) VALUES (1), (2);
