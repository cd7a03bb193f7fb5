-- The price list sorts stock rows by retail minus purchase price: these indexes hold every
-- column the sort reads, so the rows' keys are ordered from the indexes alone, over every
-- row or over the batches of the drugs a typed code finds.
CREATE INDEX ix_StorageInfo_Stock_Index_OutPrice ON StorageInfo (Stock_Index, IsActive, Cabinet, OutPrice);
CREATE INDEX ix_StockInfo_Stock_Index_StockPrice ON StockInfo (Stock_Index, StockPrice);
CREATE INDEX ix_StockInfo_Drug_ID_StockPrice ON StockInfo (Drug_ID, Stock_Index, StockPrice);
