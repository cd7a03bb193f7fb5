-- The price list sorts stock rows by retail minus purchase price: these indexes hold the
-- batch's purchase price beside its keys, so the sort reads it without visiting the batch
-- rows, over every row or over the batches of the drugs a typed code finds.
CREATE INDEX ix_StockInfo_Stock_Index_StockPrice ON StockInfo (Stock_Index, StockPrice);
CREATE INDEX ix_StockInfo_Drug_ID_StockPrice ON StockInfo (Drug_ID, Stock_Index, StockPrice);
-- A typed code finds a few thousand batches; each one's storage rows are then read for their
-- place, state and retail price from this index alone, not from the rows themselves.
CREATE INDEX ix_StorageInfo_Stock_Index_OutPrice ON StorageInfo (Stock_Index, OutPrice, IsActive, Cabinet, AutoIndex);
-- A drug's storage rows with their margin are one range of ix_StorageInfo_Drug_ID_Stock
-- (85_stock_totals_index.sql).
