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

-- SQLite: each line trigger hands the line's raw values with a sign (+1 written, -1 taken back)
-- to one INSTEAD OF trigger of an empty view, which adds them to every sum. PartAmount is the
-- part's split: NULL when the line's part has no setting (it then counts by drug only), 0 when
-- the setting has no amount (the line counts, with no packs).
@SQLITE CREATE VIEW SaleSumFeed AS SELECT 0 AS Sign, '' AS SaleTime, 0 AS IsPart, 0 AS Item, '' AS Cabinet, '' AS Sale_ID, '' AS Oper_ID, 0.0 AS PartAmount, 0 AS SaleOnce, 0.0 AS SaleAmount, 0.0 AS InPrice, 0.0 AS OutPrice, 0.0 AS OutPrice1 WHERE 0;
@SQLITE CREATE TRIGGER tr_SaleSumFeed INSTEAD OF INSERT ON SaleSumFeed BEGIN
  INSERT INTO SaleSumDrug (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)
    SELECT S.Span, S.SumStart, NEW.IsPart, NEW.Item, NEW.Cabinet, NEW.Sign, NEW.Sign*coalesce(NEW.SaleOnce*NEW.SaleAmount,0),
      NEW.Sign*coalesce(NEW.OutPrice*NEW.SaleOnce*NEW.SaleAmount,0), NEW.Sign*coalesce(coalesce(NEW.InPrice,0)*NEW.SaleOnce*NEW.SaleAmount,0),
      NEW.Sign*coalesce((NEW.OutPrice-NEW.InPrice)*NEW.SaleOnce*NEW.SaleAmount,0),
      NEW.Sign*(CASE WHEN NEW.OutPrice1=NEW.OutPrice THEN 0.0 ELSE coalesce((coalesce(NEW.OutPrice1,NEW.OutPrice)-NEW.OutPrice)*NEW.SaleOnce*NEW.SaleAmount,0) END)
    FROM (SELECT 1 AS Span, substr(NEW.SaleTime,1,7)||'-01 00:00:00' AS SumStart UNION ALL SELECT 2, substr(NEW.SaleTime,1,4)||'-01-01 00:00:00') S WHERE 1
    ON CONFLICT (Span,SumStart,IsPart,Item,Cabinet) DO UPDATE SET Lines=Lines+excluded.Lines, Qty=Qty+excluded.Qty, SaleSum=SaleSum+excluded.SaleSum,
      CostSum=CostSum+excluded.CostSum, Profit=Profit+excluded.Profit, Discount=Discount+excluded.Discount
  ; INSERT INTO SaleSumPerson (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)
    SELECT substr(NEW.SaleTime,1,10)||' 00:00:00', NEW.IsPart, NEW.Sale_ID, NEW.Oper_ID, NEW.Sign,
      NEW.Sign*coalesce(NEW.SaleOnce*NEW.SaleAmount/(CASE WHEN NEW.IsPart=1 THEN nullif(NEW.PartAmount,0) ELSE 1 END),0),
      NEW.Sign*coalesce(NEW.OutPrice*NEW.SaleOnce*NEW.SaleAmount,0), NEW.Sign*coalesce((NEW.OutPrice-NEW.InPrice)*NEW.SaleOnce*NEW.SaleAmount,0),
      NEW.Sign*(CASE WHEN NEW.OutPrice1=NEW.OutPrice THEN 0.0 ELSE coalesce((coalesce(NEW.OutPrice1,NEW.OutPrice)-NEW.OutPrice)*NEW.SaleOnce*NEW.SaleAmount,0) END)
    WHERE NEW.IsPart=0 OR NEW.PartAmount IS NOT NULL
    ON CONFLICT (SumDay,IsPart,Sale_ID,Oper_ID) DO UPDATE SET Lines=Lines+excluded.Lines, Packs=Packs+excluded.Packs, SaleSum=SaleSum+excluded.SaleSum,
      Profit=Profit+excluded.Profit, Discount=Discount+excluded.Discount
  ; DELETE FROM SaleSumDrug WHERE NEW.Sign<0 AND Lines=0 AND IsPart=NEW.IsPart AND Item=NEW.Item AND Cabinet=NEW.Cabinet
    AND ((Span=1 AND SumStart=substr(NEW.SaleTime,1,7)||'-01 00:00:00') OR (Span=2 AND SumStart=substr(NEW.SaleTime,1,4)||'-01-01 00:00:00'))
  ; DELETE FROM SaleSumPerson WHERE NEW.Sign<0 AND Lines=0 AND SumDay=substr(NEW.SaleTime,1,10)||' 00:00:00' AND IsPart=NEW.IsPart
    AND Sale_ID=NEW.Sale_ID AND Oper_ID=NEW.Oper_ID
; END;
@SQLITE CREATE TRIGGER tr_SaleDetail_SumIn AFTER INSERT ON SaleDetail WHEN NEW.SaleTime < (SELECT Through FROM SumMark) AND NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SaleSumFeed VALUES (1, NEW.SaleTime, 0, coalesce(NEW.Drug_ID,0), coalesce(NEW.Cabinet,''), coalesce(NEW.Sale_ID,''), coalesce(NEW.Oper_ID,''), 1, NEW.SaleOnce, NEW.SaleAmount, NEW.InPrice, NEW.OutPrice, NEW.OutPrice1)
; END;
@SQLITE CREATE TRIGGER tr_SaleDetail_SumOut AFTER DELETE ON SaleDetail WHEN OLD.SaleTime < (SELECT Through FROM SumMark) AND NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SaleSumFeed VALUES (-1, OLD.SaleTime, 0, coalesce(OLD.Drug_ID,0), coalesce(OLD.Cabinet,''), coalesce(OLD.Sale_ID,''), coalesce(OLD.Oper_ID,''), 1, OLD.SaleOnce, OLD.SaleAmount, OLD.InPrice, OLD.OutPrice, OLD.OutPrice1)
; END;
-- A place renamed is carried into the sums by the rename itself (RenamePlaceInSummaries): a
-- trigger would move a counter's years of lines one by one.
@SQLITE CREATE TRIGGER tr_SaleDetail_SumChange AFTER UPDATE OF SaleTime, Drug_ID, SaleAmount, SaleOnce, InPrice, OutPrice, OutPrice1, Oper_ID, Sale_ID ON SaleDetail WHEN NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SaleSumFeed SELECT -1, OLD.SaleTime, 0, coalesce(OLD.Drug_ID,0), coalesce(OLD.Cabinet,''), coalesce(OLD.Sale_ID,''), coalesce(OLD.Oper_ID,''), 1, OLD.SaleOnce, OLD.SaleAmount, OLD.InPrice, OLD.OutPrice, OLD.OutPrice1 WHERE OLD.SaleTime < (SELECT Through FROM SumMark)
  ; INSERT INTO SaleSumFeed SELECT 1, NEW.SaleTime, 0, coalesce(NEW.Drug_ID,0), coalesce(NEW.Cabinet,''), coalesce(NEW.Sale_ID,''), coalesce(NEW.Oper_ID,''), 1, NEW.SaleOnce, NEW.SaleAmount, NEW.InPrice, NEW.OutPrice, NEW.OutPrice1 WHERE NEW.SaleTime < (SELECT Through FROM SumMark)
; END;
@SQLITE CREATE TRIGGER tr_PartSaleDetail_SumIn AFTER INSERT ON PartSaleDetail WHEN NEW.SaleTime < (SELECT Through FROM SumMark) AND NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SaleSumFeed VALUES (1, NEW.SaleTime, 1, coalesce(NEW.Part_ID,0), '', coalesce(NEW.Sale_ID,''), coalesce(NEW.Oper_ID,''), (SELECT coalesce(PartAmount,0) FROM DrugPart WHERE Part_ID=NEW.Part_ID), NEW.SaleOnce, NEW.SaleAmount, NEW.InPrice, NEW.OutPrice, NEW.OutPrice1)
; END;
@SQLITE CREATE TRIGGER tr_PartSaleDetail_SumOut AFTER DELETE ON PartSaleDetail WHEN OLD.SaleTime < (SELECT Through FROM SumMark) AND NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SaleSumFeed VALUES (-1, OLD.SaleTime, 1, coalesce(OLD.Part_ID,0), '', coalesce(OLD.Sale_ID,''), coalesce(OLD.Oper_ID,''), (SELECT coalesce(PartAmount,0) FROM DrugPart WHERE Part_ID=OLD.Part_ID), OLD.SaleOnce, OLD.SaleAmount, OLD.InPrice, OLD.OutPrice, OLD.OutPrice1)
; END;
@SQLITE CREATE TRIGGER tr_PartSaleDetail_SumChange AFTER UPDATE OF SaleTime, Part_ID, SaleAmount, SaleOnce, InPrice, OutPrice, OutPrice1, Oper_ID, Sale_ID ON PartSaleDetail WHEN NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SaleSumFeed SELECT -1, OLD.SaleTime, 1, coalesce(OLD.Part_ID,0), '', coalesce(OLD.Sale_ID,''), coalesce(OLD.Oper_ID,''), (SELECT coalesce(PartAmount,0) FROM DrugPart WHERE Part_ID=OLD.Part_ID), OLD.SaleOnce, OLD.SaleAmount, OLD.InPrice, OLD.OutPrice, OLD.OutPrice1 WHERE OLD.SaleTime < (SELECT Through FROM SumMark)
  ; INSERT INTO SaleSumFeed SELECT 1, NEW.SaleTime, 1, coalesce(NEW.Part_ID,0), '', coalesce(NEW.Sale_ID,''), coalesce(NEW.Oper_ID,''), (SELECT coalesce(PartAmount,0) FROM DrugPart WHERE Part_ID=NEW.Part_ID), NEW.SaleOnce, NEW.SaleAmount, NEW.InPrice, NEW.OutPrice, NEW.OutPrice1 WHERE NEW.SaleTime < (SELECT Through FROM SumMark)
; END;
-- A split setting added, changed or removed changes how its part's lines count in packs per
-- person (and whether they count there at all): its lines are taken back at the old setting and
-- added at the new one, per person only (the drug sums hold parts and read the setting).
@SQLITE CREATE VIEW SalePartFeed AS SELECT 0 AS Sign, 0 AS Part_ID, 0.0 AS PartAmount WHERE 0;
@SQLITE CREATE TRIGGER tr_SalePartFeed INSTEAD OF INSERT ON SalePartFeed BEGIN
  INSERT INTO SaleSumPerson (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)
    SELECT substr(S.SaleTime,1,10)||' 00:00:00', 1, coalesce(S.Sale_ID,''), coalesce(S.Oper_ID,''), NEW.Sign*count(*),
      NEW.Sign*coalesce(sum(S.SaleOnce*S.SaleAmount/nullif(NEW.PartAmount,0)),0), NEW.Sign*coalesce(sum(S.OutPrice*S.SaleOnce*S.SaleAmount),0),
      NEW.Sign*coalesce(sum((S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount),0),
      NEW.Sign*coalesce(sum(CASE WHEN S.OutPrice1=S.OutPrice THEN 0.0 ELSE (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount END),0)
    FROM PartSaleDetail S WHERE S.Part_ID=NEW.Part_ID AND S.SaleTime < (SELECT Through FROM SumMark) GROUP BY 1, 3, 4
    ON CONFLICT (SumDay,IsPart,Sale_ID,Oper_ID) DO UPDATE SET Lines=Lines+excluded.Lines, Packs=Packs+excluded.Packs, SaleSum=SaleSum+excluded.SaleSum,
      Profit=Profit+excluded.Profit, Discount=Discount+excluded.Discount
  ; DELETE FROM SaleSumPerson WHERE NEW.Sign<0 AND Lines=0 AND IsPart=1
; END;
@SQLITE CREATE TRIGGER tr_DrugPart_SumIn AFTER INSERT ON DrugPart WHEN NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SalePartFeed VALUES (1, NEW.Part_ID, NEW.PartAmount)
; END;
@SQLITE CREATE TRIGGER tr_DrugPart_SumOut AFTER DELETE ON DrugPart WHEN NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SalePartFeed VALUES (-1, OLD.Part_ID, OLD.PartAmount)
; END;
@SQLITE CREATE TRIGGER tr_DrugPart_SumChange AFTER UPDATE OF Part_ID, PartAmount ON DrugPart WHEN NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO SalePartFeed VALUES (-1, OLD.Part_ID, OLD.PartAmount)
  ; INSERT INTO SalePartFeed VALUES (1, NEW.Part_ID, NEW.PartAmount)
; END;
@SQLITE CREATE VIEW CustomerSumFeed AS SELECT 0 AS Sign, '' AS SaleDate, 0 AS Customer_ID, '' AS Oper_ID, 0.0 AS AmountTotal, 0.0 AS Discount, 0.0 AS Cash WHERE 0;
@SQLITE CREATE TRIGGER tr_CustomerSumFeed INSTEAD OF INSERT ON CustomerSumFeed BEGIN
  INSERT INTO CustomerSum (Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net)
    SELECT S.Span, S.SumStart, NEW.Customer_ID, NEW.Oper_ID, NEW.Sign, NEW.Sign*coalesce(NEW.AmountTotal,0),
      NEW.Sign*coalesce(NEW.AmountTotal*NEW.Discount/100,0), NEW.Sign*coalesce(NEW.Cash,0), NEW.Sign*coalesce(NEW.AmountTotal*NEW.Discount/100-NEW.Cash,0)
    FROM (SELECT 1 AS Span, substr(NEW.SaleDate,1,7)||'-01 00:00:00' AS SumStart UNION ALL SELECT 2, substr(NEW.SaleDate,1,4)||'-01-01 00:00:00') S WHERE 1
    ON CONFLICT (Span,SumStart,Customer_ID,Oper_ID) DO UPDATE SET Moves=Moves+excluded.Moves, AmountTotal=AmountTotal+excluded.AmountTotal,
      RealAmount=RealAmount+excluded.RealAmount, Cash=Cash+excluded.Cash, Net=Net+excluded.Net
  ; DELETE FROM CustomerSum WHERE NEW.Sign<0 AND Moves=0 AND Customer_ID=NEW.Customer_ID AND Oper_ID=NEW.Oper_ID
    AND ((Span=1 AND SumStart=substr(NEW.SaleDate,1,7)||'-01 00:00:00') OR (Span=2 AND SumStart=substr(NEW.SaleDate,1,4)||'-01-01 00:00:00'))
; END;
@SQLITE CREATE TRIGGER tr_CustomerDetail_SumIn AFTER INSERT ON CustomerDetail WHEN NEW.SaleDate < (SELECT Through FROM SumMark) AND NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO CustomerSumFeed VALUES (1, NEW.SaleDate, coalesce(NEW.Customer_ID,-1), coalesce(NEW.Oper_ID,''), NEW.AmountTotal, NEW.Discount, NEW.Cash)
; END;
@SQLITE CREATE TRIGGER tr_CustomerDetail_SumOut AFTER DELETE ON CustomerDetail WHEN OLD.SaleDate < (SELECT Through FROM SumMark) AND NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO CustomerSumFeed VALUES (-1, OLD.SaleDate, coalesce(OLD.Customer_ID,-1), coalesce(OLD.Oper_ID,''), OLD.AmountTotal, OLD.Discount, OLD.Cash)
; END;
@SQLITE CREATE TRIGGER tr_CustomerDetail_SumChange AFTER UPDATE OF SaleDate, Customer_ID, AmountTotal, Discount, Cash, Oper_ID ON CustomerDetail WHEN NOT EXISTS (SELECT 1 FROM SumBulk) BEGIN
  INSERT INTO CustomerSumFeed SELECT -1, OLD.SaleDate, coalesce(OLD.Customer_ID,-1), coalesce(OLD.Oper_ID,''), OLD.AmountTotal, OLD.Discount, OLD.Cash WHERE OLD.SaleDate < (SELECT Through FROM SumMark)
  ; INSERT INTO CustomerSumFeed SELECT 1, NEW.SaleDate, coalesce(NEW.Customer_ID,-1), coalesce(NEW.Oper_ID,''), NEW.AmountTotal, NEW.Discount, NEW.Cash WHERE NEW.SaleDate < (SELECT Through FROM SumMark)
; END;

-- PostgreSQL: the same in functions, a line's values added with a sign by sale_sum_add. Each
-- trigger first takes the settlements' lock (LockKey::SaleTicket in app/LockKeys.h): a sale holds
-- it already, and so does every writer that builds sums again from the lines (a split setting,
-- a place renamed, a rebuild), so that none of them misses or counts twice a line another
-- connection is writing.
@PG CREATE OR REPLACE FUNCTION sale_sum_add(a_sgn integer, a_t timestamp, a_part integer, a_item integer, a_place text, a_saler text, a_oper text, a_partamount double precision, a_once double precision, a_amount double precision, a_inprice double precision, a_outprice double precision, a_outprice1 double precision) RETURNS void LANGUAGE plpgsql AS $$
DECLARE q double precision := coalesce(a_once*a_amount, 0)
  ; d double precision := CASE WHEN a_outprice1=a_outprice THEN 0.0 ELSE coalesce((coalesce(a_outprice1,a_outprice)-a_outprice)*a_once*a_amount, 0) END
; BEGIN
  INSERT INTO SaleSumDrug AS X (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)
    SELECT S.Span, S.SumStart, a_part, a_item, a_place, a_sgn, a_sgn*q, a_sgn*coalesce(a_outprice*q,0), a_sgn*coalesce(a_inprice,0)*q,
      a_sgn*coalesce((a_outprice-a_inprice)*q,0), a_sgn*d
    FROM (VALUES (1, date_trunc('month', a_t)), (2, date_trunc('year', a_t))) S(Span, SumStart)
    ON CONFLICT (Span,SumStart,IsPart,Item,Cabinet) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Qty=X.Qty+EXCLUDED.Qty, SaleSum=X.SaleSum+EXCLUDED.SaleSum,
      CostSum=X.CostSum+EXCLUDED.CostSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; IF a_part=0 OR a_partamount IS NOT NULL THEN
    INSERT INTO SaleSumPerson AS X (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)
      VALUES (date_trunc('day', a_t), a_part, a_saler, a_oper, a_sgn, a_sgn*coalesce(q/(CASE WHEN a_part=1 THEN nullif(a_partamount,0) ELSE 1 END),0),
        a_sgn*coalesce(a_outprice*q,0), a_sgn*coalesce((a_outprice-a_inprice)*q,0), a_sgn*d)
      ON CONFLICT (SumDay,IsPart,Sale_ID,Oper_ID) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Packs=X.Packs+EXCLUDED.Packs,
        SaleSum=X.SaleSum+EXCLUDED.SaleSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; END IF
  ; IF a_sgn < 0 THEN
    DELETE FROM SaleSumDrug WHERE Lines=0 AND IsPart=a_part AND Item=a_item AND Cabinet=a_place
      AND ((Span=1 AND SumStart=date_trunc('month', a_t)) OR (Span=2 AND SumStart=date_trunc('year', a_t)))
    ; DELETE FROM SaleSumPerson WHERE Lines=0 AND SumDay=date_trunc('day', a_t) AND IsPart=a_part AND Sale_ID=a_saler AND Oper_ID=a_oper
  ; END IF
; END
$$;
@PG CREATE OR REPLACE FUNCTION sale_detail_sum() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE m timestamp
; BEGIN
  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL
  ; END IF
  ; PERFORM pg_advisory_xact_lock(323536634699)
  ; m := (SELECT Through FROM SumMark)
  ; IF TG_OP <> 'INSERT' AND OLD.SaleTime < m THEN
    PERFORM sale_sum_add(-1, OLD.SaleTime, 0, coalesce(OLD.Drug_ID,0), coalesce(OLD.Cabinet,''), coalesce(OLD.Sale_ID,''), coalesce(OLD.Oper_ID,''), 1, OLD.SaleOnce, OLD.SaleAmount, OLD.InPrice, OLD.OutPrice, OLD.OutPrice1)
  ; END IF
  ; IF TG_OP <> 'DELETE' AND NEW.SaleTime < m THEN
    PERFORM sale_sum_add(1, NEW.SaleTime, 0, coalesce(NEW.Drug_ID,0), coalesce(NEW.Cabinet,''), coalesce(NEW.Sale_ID,''), coalesce(NEW.Oper_ID,''), 1, NEW.SaleOnce, NEW.SaleAmount, NEW.InPrice, NEW.OutPrice, NEW.OutPrice1)
  ; END IF
  ; RETURN NULL
; END
$$;
@PG CREATE TRIGGER tr_SaleDetail_SumChange AFTER DELETE OR UPDATE OF SaleTime, Drug_ID, SaleAmount, SaleOnce, InPrice, OutPrice, OutPrice1, Oper_ID, Sale_ID ON SaleDetail FOR EACH ROW EXECUTE FUNCTION sale_detail_sum();
-- Lines written are summed a statement at a time (an import's or a restore's lines): one
-- statement per sum (as app/Summaries.cpp sums lines), not a few per line.
@PG CREATE OR REPLACE FUNCTION sale_detail_sums_in() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE m timestamp
; BEGIN
  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL
  ; END IF
  ; PERFORM pg_advisory_xact_lock(323536634699)
  ; m := (SELECT Through FROM SumMark)
  ; IF NOT EXISTS (SELECT 1 FROM NewLines WHERE SaleTime < m) THEN RETURN NULL
  ; END IF
  ; INSERT INTO SaleSumDrug AS X (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)
    SELECT Y.Span, CASE WHEN Y.Span=1 THEN date_trunc('month', S.SaleTime) ELSE date_trunc('year', S.SaleTime) END, 0, coalesce(S.Drug_ID,0),
      coalesce(S.Cabinet,''), count(*), coalesce(sum(S.SaleOnce*S.SaleAmount),0), coalesce(sum(S.OutPrice*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(coalesce(S.InPrice,0)*S.SaleOnce*S.SaleAmount),0), coalesce(sum((S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(CASE WHEN S.OutPrice1=S.OutPrice THEN 0.0 ELSE (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount END),0)
    FROM NewLines S, (VALUES (1),(2)) Y(Span) WHERE S.SaleTime < m GROUP BY 1,2,4,5
    ON CONFLICT (Span,SumStart,IsPart,Item,Cabinet) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Qty=X.Qty+EXCLUDED.Qty, SaleSum=X.SaleSum+EXCLUDED.SaleSum,
      CostSum=X.CostSum+EXCLUDED.CostSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; INSERT INTO SaleSumPerson AS X (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)
    SELECT date_trunc('day', S.SaleTime), 0, coalesce(S.Sale_ID,''), coalesce(S.Oper_ID,''), count(*), coalesce(sum(S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(S.OutPrice*S.SaleOnce*S.SaleAmount),0), coalesce(sum((S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(CASE WHEN S.OutPrice1=S.OutPrice THEN 0.0 ELSE (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount END),0)
    FROM NewLines S WHERE S.SaleTime < m GROUP BY 1,3,4
    ON CONFLICT (SumDay,IsPart,Sale_ID,Oper_ID) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Packs=X.Packs+EXCLUDED.Packs,
      SaleSum=X.SaleSum+EXCLUDED.SaleSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; RETURN NULL
; END
$$;
@PG CREATE TRIGGER tr_SaleDetail_SumIn AFTER INSERT ON SaleDetail REFERENCING NEW TABLE AS NewLines FOR EACH STATEMENT EXECUTE FUNCTION sale_detail_sums_in();
@PG CREATE OR REPLACE FUNCTION part_sale_detail_sum() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE m timestamp
; BEGIN
  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL
  ; END IF
  ; PERFORM pg_advisory_xact_lock(323536634699)
  ; m := (SELECT Through FROM SumMark)
  ; IF TG_OP <> 'INSERT' AND OLD.SaleTime < m THEN
    PERFORM sale_sum_add(-1, OLD.SaleTime, 1, coalesce(OLD.Part_ID,0), '', coalesce(OLD.Sale_ID,''), coalesce(OLD.Oper_ID,''), (SELECT coalesce(P.PartAmount,0) FROM DrugPart P WHERE P.Part_ID=OLD.Part_ID), OLD.SaleOnce, OLD.SaleAmount, OLD.InPrice, OLD.OutPrice, OLD.OutPrice1)
  ; END IF
  ; IF TG_OP <> 'DELETE' AND NEW.SaleTime < m THEN
    PERFORM sale_sum_add(1, NEW.SaleTime, 1, coalesce(NEW.Part_ID,0), '', coalesce(NEW.Sale_ID,''), coalesce(NEW.Oper_ID,''), (SELECT coalesce(P.PartAmount,0) FROM DrugPart P WHERE P.Part_ID=NEW.Part_ID), NEW.SaleOnce, NEW.SaleAmount, NEW.InPrice, NEW.OutPrice, NEW.OutPrice1)
  ; END IF
  ; RETURN NULL
; END
$$;
@PG CREATE TRIGGER tr_PartSaleDetail_SumChange AFTER DELETE OR UPDATE OF SaleTime, Part_ID, SaleAmount, SaleOnce, InPrice, OutPrice, OutPrice1, Oper_ID, Sale_ID ON PartSaleDetail FOR EACH ROW EXECUTE FUNCTION part_sale_detail_sum();
@PG CREATE OR REPLACE FUNCTION part_sale_detail_sums_in() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE m timestamp
; BEGIN
  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL
  ; END IF
  ; PERFORM pg_advisory_xact_lock(323536634699)
  ; m := (SELECT Through FROM SumMark)
  ; IF NOT EXISTS (SELECT 1 FROM NewLines WHERE SaleTime < m) THEN RETURN NULL
  ; END IF
  ; INSERT INTO SaleSumDrug AS X (Span,SumStart,IsPart,Item,Cabinet,Lines,Qty,SaleSum,CostSum,Profit,Discount)
    SELECT Y.Span, CASE WHEN Y.Span=1 THEN date_trunc('month', S.SaleTime) ELSE date_trunc('year', S.SaleTime) END, 1, coalesce(S.Part_ID,0),
      '', count(*), coalesce(sum(S.SaleOnce*S.SaleAmount),0), coalesce(sum(S.OutPrice*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(coalesce(S.InPrice,0)*S.SaleOnce*S.SaleAmount),0), coalesce(sum((S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(CASE WHEN S.OutPrice1=S.OutPrice THEN 0.0 ELSE (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount END),0)
    FROM NewLines S, (VALUES (1),(2)) Y(Span) WHERE S.SaleTime < m GROUP BY 1,2,4
    ON CONFLICT (Span,SumStart,IsPart,Item,Cabinet) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Qty=X.Qty+EXCLUDED.Qty, SaleSum=X.SaleSum+EXCLUDED.SaleSum,
      CostSum=X.CostSum+EXCLUDED.CostSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; INSERT INTO SaleSumPerson AS X (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)
    SELECT date_trunc('day', S.SaleTime), 1, coalesce(S.Sale_ID,''), coalesce(S.Oper_ID,''), count(*),
      coalesce(sum(S.SaleOnce*S.SaleAmount/nullif(P.PartAmount,0)),0), coalesce(sum(S.OutPrice*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum((S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount),0),
      coalesce(sum(CASE WHEN S.OutPrice1=S.OutPrice THEN 0.0 ELSE (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount END),0)
    FROM NewLines S JOIN DrugPart P ON P.Part_ID=S.Part_ID WHERE S.SaleTime < m GROUP BY 1,3,4
    ON CONFLICT (SumDay,IsPart,Sale_ID,Oper_ID) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Packs=X.Packs+EXCLUDED.Packs,
      SaleSum=X.SaleSum+EXCLUDED.SaleSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; RETURN NULL
; END
$$;
@PG CREATE TRIGGER tr_PartSaleDetail_SumIn AFTER INSERT ON PartSaleDetail REFERENCING NEW TABLE AS NewLines FOR EACH STATEMENT EXECUTE FUNCTION part_sale_detail_sums_in();
@PG CREATE OR REPLACE FUNCTION sale_part_sum(a_sgn integer, a_part integer, a_partamount double precision) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO SaleSumPerson AS X (SumDay,IsPart,Sale_ID,Oper_ID,Lines,Packs,SaleSum,Profit,Discount)
    SELECT date_trunc('day', S.SaleTime), 1, coalesce(S.Sale_ID,''), coalesce(S.Oper_ID,''), a_sgn*count(*),
      a_sgn*coalesce(sum(S.SaleOnce*S.SaleAmount/nullif(a_partamount,0)),0), a_sgn*coalesce(sum(S.OutPrice*S.SaleOnce*S.SaleAmount),0),
      a_sgn*coalesce(sum((S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount),0),
      a_sgn*coalesce(sum(CASE WHEN S.OutPrice1=S.OutPrice THEN 0.0 ELSE (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount END),0)
    FROM PartSaleDetail S WHERE S.Part_ID=a_part AND S.SaleTime < (SELECT Through FROM SumMark) GROUP BY 1, 3, 4
    ON CONFLICT (SumDay,IsPart,Sale_ID,Oper_ID) DO UPDATE SET Lines=X.Lines+EXCLUDED.Lines, Packs=X.Packs+EXCLUDED.Packs,
      SaleSum=X.SaleSum+EXCLUDED.SaleSum, Profit=X.Profit+EXCLUDED.Profit, Discount=X.Discount+EXCLUDED.Discount
  ; IF a_sgn < 0 THEN DELETE FROM SaleSumPerson WHERE Lines=0 AND IsPart=1
  ; END IF
; END
$$;
@PG CREATE OR REPLACE FUNCTION drug_part_sum() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL
  ; END IF
  ; PERFORM pg_advisory_xact_lock(323536634699)
  ; IF TG_OP <> 'INSERT' THEN PERFORM sale_part_sum(-1, OLD.Part_ID, OLD.PartAmount)
  ; END IF
  ; IF TG_OP <> 'DELETE' THEN PERFORM sale_part_sum(1, NEW.Part_ID, NEW.PartAmount)
  ; END IF
  ; RETURN NULL
; END
$$;
@PG CREATE TRIGGER tr_DrugPart_Sum AFTER INSERT OR DELETE OR UPDATE OF Part_ID, PartAmount ON DrugPart FOR EACH ROW EXECUTE FUNCTION drug_part_sum();
@PG CREATE OR REPLACE FUNCTION customer_sum_add(a_sgn integer, a_t timestamp, a_customer integer, a_oper text, a_total double precision, a_discount double precision, a_cash double precision) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO CustomerSum AS X (Span,SumStart,Customer_ID,Oper_ID,Moves,AmountTotal,RealAmount,Cash,Net)
    SELECT S.Span, S.SumStart, a_customer, a_oper, a_sgn, a_sgn*coalesce(a_total,0), a_sgn*coalesce(a_total*a_discount/100,0), a_sgn*coalesce(a_cash,0),
      a_sgn*coalesce(a_total*a_discount/100-a_cash,0)
    FROM (VALUES (1, date_trunc('month', a_t)), (2, date_trunc('year', a_t))) S(Span, SumStart)
    ON CONFLICT (Span,SumStart,Customer_ID,Oper_ID) DO UPDATE SET Moves=X.Moves+EXCLUDED.Moves, AmountTotal=X.AmountTotal+EXCLUDED.AmountTotal,
      RealAmount=X.RealAmount+EXCLUDED.RealAmount, Cash=X.Cash+EXCLUDED.Cash, Net=X.Net+EXCLUDED.Net
  ; IF a_sgn < 0 THEN
    DELETE FROM CustomerSum WHERE Moves=0 AND Customer_ID=a_customer AND Oper_ID=a_oper
      AND ((Span=1 AND SumStart=date_trunc('month', a_t)) OR (Span=2 AND SumStart=date_trunc('year', a_t)))
  ; END IF
; END
$$;
@PG CREATE OR REPLACE FUNCTION customer_detail_sum() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE m timestamp
; BEGIN
  IF EXISTS (SELECT 1 FROM SumBulk) THEN RETURN NULL
  ; END IF
  ; PERFORM pg_advisory_xact_lock(323536634699)
  ; m := (SELECT Through FROM SumMark)
  ; IF TG_OP <> 'INSERT' AND OLD.SaleDate < m THEN
    PERFORM customer_sum_add(-1, OLD.SaleDate, coalesce(OLD.Customer_ID,-1), coalesce(OLD.Oper_ID,''), OLD.AmountTotal, OLD.Discount, OLD.Cash)
  ; END IF
  ; IF TG_OP <> 'DELETE' AND NEW.SaleDate < m THEN
    PERFORM customer_sum_add(1, NEW.SaleDate, coalesce(NEW.Customer_ID,-1), coalesce(NEW.Oper_ID,''), NEW.AmountTotal, NEW.Discount, NEW.Cash)
  ; END IF
  ; RETURN NULL
; END
$$;
@PG CREATE TRIGGER tr_CustomerDetail_Sum AFTER INSERT OR DELETE OR UPDATE OF SaleDate, Customer_ID, AmountTotal, Discount, Cash, Oper_ID ON CustomerDetail FOR EACH ROW EXECUTE FUNCTION customer_detail_sum();
