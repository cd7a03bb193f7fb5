-- A storage row carries its receipt line's drug, purchase price, conclusion and expiry month
-- (StorageInfo.Drug_ID, StockPrice, Conclusion, ValidTime). The engine keeps them, whoever writes
-- the rows and in whatever order (an upgrade copies storage rows and receipt lines table by table).
@SQLITE CREATE TRIGGER tr_StorageInfo_Batch AFTER INSERT ON StorageInfo BEGIN UPDATE StorageInfo SET (Drug_ID, StockPrice, Conclusion, ValidTime)=(SELECT Drug_ID, StockPrice, Conclusion, ValidTime FROM StockInfo WHERE Stock_Index=NEW.Stock_Index) WHERE AutoIndex=NEW.AutoIndex; END;
@SQLITE CREATE TRIGGER tr_StorageInfo_Batch_Key AFTER UPDATE OF Stock_Index ON StorageInfo BEGIN UPDATE StorageInfo SET (Drug_ID, StockPrice, Conclusion, ValidTime)=(SELECT Drug_ID, StockPrice, Conclusion, ValidTime FROM StockInfo WHERE Stock_Index=NEW.Stock_Index) WHERE AutoIndex=NEW.AutoIndex; END;
@SQLITE CREATE TRIGGER tr_StockInfo_Storage AFTER INSERT ON StockInfo BEGIN UPDATE StorageInfo SET Drug_ID=NEW.Drug_ID, StockPrice=NEW.StockPrice, Conclusion=NEW.Conclusion, ValidTime=NEW.ValidTime WHERE Stock_Index=NEW.Stock_Index; END;
@SQLITE CREATE TRIGGER tr_StockInfo_Storage_Change AFTER UPDATE OF Stock_Index, Drug_ID, StockPrice, Conclusion, ValidTime ON StockInfo BEGIN UPDATE StorageInfo SET Drug_ID=NEW.Drug_ID, StockPrice=NEW.StockPrice, Conclusion=NEW.Conclusion, ValidTime=NEW.ValidTime WHERE Stock_Index=NEW.Stock_Index; END;
@PG CREATE OR REPLACE FUNCTION storage_batch_copy() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN SELECT S.Drug_ID, S.StockPrice, S.Conclusion, S.ValidTime INTO NEW.Drug_ID, NEW.StockPrice, NEW.Conclusion, NEW.ValidTime FROM StockInfo S WHERE S.Stock_Index = NEW.Stock_Index; RETURN NEW; END
$$;
@PG CREATE TRIGGER tr_StorageInfo_Batch BEFORE INSERT OR UPDATE OF Stock_Index ON StorageInfo FOR EACH ROW EXECUTE FUNCTION storage_batch_copy();
@PG CREATE OR REPLACE FUNCTION batch_storage_copy() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN UPDATE StorageInfo SET Drug_ID = NEW.Drug_ID, StockPrice = NEW.StockPrice, Conclusion = NEW.Conclusion, ValidTime = NEW.ValidTime WHERE Stock_Index = NEW.Stock_Index AND (Drug_ID IS DISTINCT FROM NEW.Drug_ID OR StockPrice IS DISTINCT FROM NEW.StockPrice OR Conclusion IS DISTINCT FROM NEW.Conclusion OR ValidTime IS DISTINCT FROM NEW.ValidTime); RETURN NULL; END
$$;
@PG CREATE TRIGGER tr_StockInfo_Storage AFTER INSERT OR UPDATE OF Stock_Index, Drug_ID, StockPrice, Conclusion, ValidTime ON StockInfo FOR EACH ROW EXECUTE FUNCTION batch_storage_copy();
-- Rows written before a copy existed are filled once (afterwards no row differs).
UPDATE StorageInfo SET Drug_ID=(SELECT S.Drug_ID FROM StockInfo S WHERE S.Stock_Index=StorageInfo.Stock_Index), StockPrice=(SELECT S.StockPrice FROM StockInfo S WHERE S.Stock_Index=StorageInfo.Stock_Index) WHERE Drug_ID IS NULL AND Stock_Index IN (SELECT Stock_Index FROM StockInfo);
UPDATE StorageInfo SET Conclusion=(SELECT S.Conclusion FROM StockInfo S WHERE S.Stock_Index=StorageInfo.Stock_Index), ValidTime=(SELECT S.ValidTime FROM StockInfo S WHERE S.Stock_Index=StorageInfo.Stock_Index) WHERE ValidTime IS NULL AND Conclusion IS NULL AND Stock_Index IN (SELECT Stock_Index FROM StockInfo S WHERE S.ValidTime IS NOT NULL OR S.Conclusion IS NOT NULL);
