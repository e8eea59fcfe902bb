-- The RESULTS data source of output_status_failed_link_input: one row for
-- the run's status, a table of values to read.
CREATE TABLE RUNS (ID INTEGER PRIMARY KEY, STATUS DOUBLE);
INSERT INTO RUNS (ID) VALUES (1);
CREATE TABLE S (S TEXT PRIMARY KEY, Y DOUBLE);
INSERT INTO S VALUES ('P', 3), ('Q', 4);
