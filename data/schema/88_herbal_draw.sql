-- What the sale of a herbal compound draws from its components: one row per storage row the
-- settlement lowered for a compound's line (the batch, the place, the amount drawn and the
-- batch's retail price as allocated), written in the settlement's transaction. The compound's
-- own sale line (SaleDetail, no place) stays what the sale statistics count; these rows are the
-- components' sales that the warehouse change table and the movement ledger count. SaleTime is
-- the line's, so a clean-up of a period's sale lines takes their draws with them; Sale_Index is
-- the line's SaleDetail.AutoIndex. A return of a compound puts no component back (its
-- inspection finds no storage row of the compound), so no row here is ever taken back.
-- Drug_ID, ProductNo and StockPrice are the batch's as drawn (the price follows a receipt
-- correction, as the sale lines' do): the change table and the ledger read them from here, so
-- a clean-up of receipt lines that removes an emptied batch changes no draw.
CREATE TABLE HerbalDrawInfo (
  AutoIndex @AUTO,
  Sale_Index @INT,
  TicketNo @TEXT,
  Herbal_ID @INT,
  Stock_Index @TEXT,
  Cabinet @TEXT,
  SaleTime @DATETIME,
  Amount @REAL,
  OutPrice @REAL,
  Drug_ID @INT,
  ProductNo @TEXT,
  StockPrice @REAL
);
-- Draws written without their batch's drug (copied from an older database) take it from the
-- batch; those written before they carried it, once.
@SQLITE CREATE TRIGGER tr_HerbalDrawInfo_Batch AFTER INSERT ON HerbalDrawInfo WHEN NEW.Drug_ID IS NULL BEGIN UPDATE HerbalDrawInfo SET (Drug_ID, ProductNo, StockPrice)=(SELECT Drug_ID, ProductNo, StockPrice FROM StockInfo WHERE Stock_Index=NEW.Stock_Index) WHERE AutoIndex=NEW.AutoIndex; END;
@PG CREATE OR REPLACE FUNCTION draw_batch_copy() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN SELECT S.Drug_ID, S.ProductNo, S.StockPrice INTO NEW.Drug_ID, NEW.ProductNo, NEW.StockPrice FROM StockInfo S WHERE S.Stock_Index = NEW.Stock_Index; RETURN NEW; END
$$;
@PG CREATE TRIGGER tr_HerbalDrawInfo_Batch BEFORE INSERT ON HerbalDrawInfo FOR EACH ROW WHEN (NEW.Drug_ID IS NULL) EXECUTE FUNCTION draw_batch_copy();
UPDATE HerbalDrawInfo SET Drug_ID=(SELECT S.Drug_ID FROM StockInfo S WHERE S.Stock_Index=HerbalDrawInfo.Stock_Index), ProductNo=(SELECT S.ProductNo FROM StockInfo S WHERE S.Stock_Index=HerbalDrawInfo.Stock_Index), StockPrice=(SELECT S.StockPrice FROM StockInfo S WHERE S.Stock_Index=HerbalDrawInfo.Stock_Index) WHERE Drug_ID IS NULL AND Stock_Index IN (SELECT Stock_Index FROM StockInfo);
-- The change table by place and time (holding what its sums read), and drug by drug at the
-- place; the ledger and the clean-up by time. (A sale line's own draws are looked for only when
-- the clean-up deletes that one line: every index is a write per draw.)
CREATE INDEX ix_HerbalDrawInfo_Cabinet_SaleTime ON HerbalDrawInfo (Cabinet, SaleTime, Drug_ID, Amount, OutPrice, StockPrice);
CREATE INDEX ix_HerbalDrawInfo_Drug_ID ON HerbalDrawInfo (Drug_ID, Cabinet, SaleTime);
CREATE INDEX ix_HerbalDrawInfo_SaleTime ON HerbalDrawInfo (SaleTime);
