-- The price list sorts stock rows by retail minus purchase price: these indexes hold the
-- batch's purchase price beside its keys, so the sort reads it without visiting the batch
-- rows, over every row or over the batches of the drugs a typed code finds.
CREATE INDEX ix_StockInfo_Stock_Index_StockPrice ON StockInfo (Stock_Index, StockPrice);
CREATE INDEX ix_StockInfo_Drug_ID_StockPrice ON StockInfo (Drug_ID, Stock_Index, StockPrice);
-- A typed code finds a few thousand batches; each one's storage rows are then read for their
-- place, state and retail price from this index alone, not from the rows themselves.
CREATE INDEX ix_StorageInfo_Stock_Index_OutPrice ON StorageInfo (Stock_Index, OutPrice, IsActive, Cabinet, AutoIndex);
-- A typed code finds its drugs; each drug's storage rows, with place, state, retail and purchase
-- price, are one range of this index (the purchase price is the batch's, copied onto the row).
CREATE INDEX ix_StorageInfo_Drug_ID_Margin ON StorageInfo (Drug_ID, IsActive, Cabinet, OutPrice, StockPrice, AutoIndex);
