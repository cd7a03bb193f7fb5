-- Sums of the sale lines and customer movements, kept by the engine in the transaction of every
-- write to the lines (whoever writes them), so that statistics of a long period read a few rows
-- per month or year instead of every line. Readers add whole months and years from here and the
-- days at the edges of a period from the lines themselves (app/Summaries.h). A day holds about
-- as many different drugs as lines, so there is no drug sum per day; the person sums per day
-- are a few rows each.
--
-- The sums hold the lines before the mark (SumMark.Through): the day's first login moves it to
-- the start of the day (Summaries::Fold), so the day's sales are summed once, the next day, and
-- a sale writes no sum row; readers read the lines from the mark on (Summaries::Split). A line
-- written before the mark (a change of an old line, a clean-up, an import) goes into the sums at
-- once. Until the first fold the mark lies far ahead and every line is summed as it is written.
--
-- Keys hold no NULL: a missing drug, part or customer is stored as 0 (-1 for a customer), a
-- missing place or person as '' (readers turn them back).
--
-- SumBulk holds a row only inside the transaction of a bulk change (a clean-up, initialisation,
-- an upgrade's import), which rebuilds the sums it touched itself (Summaries::BulkChange): the
-- triggers then leave the rows to it.
CREATE TABLE SumBulk (
  Active @INT
);
-- One row: the moment before which every line is in the sums.
CREATE TABLE SumMark (
  Through @DATETIME NOT NULL
);
-- Sale lines per month (Span 1) and year (Span 2) from its first day (SumStart): whole packs
-- per drug and place (IsPart 0, Item = Drug_ID), opened-pack parts per part (IsPart 1,
-- Item = Part_ID, Cabinet ''). Qty is SaleOnce x SaleAmount (parts for opened packs: readers
-- divide by the part's current PartAmount); CostSum values it at the line's purchase price.
CREATE TABLE SaleSumDrug (
  Span @INT NOT NULL,
  SumStart @DATETIME NOT NULL,
  IsPart @INT NOT NULL,
  Item @INT NOT NULL,
  Cabinet @TEXT NOT NULL,
  Lines @INT,
  Qty @REAL,
  SaleSum @REAL,
  CostSum @REAL,
  Profit @REAL,
  Discount @REAL,
  PRIMARY KEY (Span, SumStart, IsPart, Item, Cabinet)
) @NOROWID;
-- Sale lines per day, salesperson and cashier (whole packs and parts apart); Packs counts
-- parts in packs at their part's current PartAmount, and only lines whose split setting exists
-- (as the statistics join it).
CREATE TABLE SaleSumPerson (
  SumDay @DATETIME NOT NULL,
  IsPart @INT NOT NULL,
  Sale_ID @TEXT NOT NULL,
  Oper_ID @TEXT NOT NULL,
  Lines @INT,
  Packs @REAL,
  SaleSum @REAL,
  Profit @REAL,
  Discount @REAL,
  PRIMARY KEY (SumDay, IsPart, Sale_ID, Oper_ID)
) @NOROWID;
-- Named customers' account movements per month (Span 1) and year (Span 2), customer and operator;
-- RealAmount is the total after the discount, Net what the customer owes of it (less the cash).
CREATE TABLE CustomerSum (
  Span @INT NOT NULL,
  SumStart @DATETIME NOT NULL,
  Customer_ID @INT NOT NULL,
  Oper_ID @TEXT NOT NULL,
  Moves @INT,
  AmountTotal @REAL,
  RealAmount @REAL,
  Cash @REAL,
  Net @REAL,
  PRIMARY KEY (Span, SumStart, Customer_ID, Oper_ID)
) @NOROWID;

-- The triggers that keep them (and on PostgreSQL their functions) are made from the families
-- declared in app/SumFamilies.cpp, the one definition of every sum's keys and formulas, from
-- which the rebuild, the fold and the bulk writers' moves are made too. Every trigger stands
-- aside while SumBulk holds a row; on PostgreSQL each first takes the settlements' lock
-- (LockKey::SaleTicket): a sale holds it already, and so does every writer that reads the mark
-- to move sums, so that none misses or counts twice a line another connection is writing. Lines
-- written or deleted are summed a statement at a time there (a restore's lines together); a
-- changed line, and on SQLite every line, one at a time. A split setting added, changed or
-- removed takes its part's lines back at the old setting and adds them at the new one (per
-- person only: the drug sums hold parts and readers read the setting). A place renamed is
-- carried into the sums by the rename itself (Summaries::RenamePlace): a trigger would move its
-- lines one by one.
@GENERATED SUMS;
