-- The warehouse change table sums each kind of movement at one place over a time range. These
-- indexes lead with the place and the time and hold every column the sums read, so each part
-- is one index range read without visiting the rows.
CREATE INDEX ix_StockInfo_Cabinet_StockDate ON StockInfo (Cabinet, StockDate, Conclusion, Drug_ID, StockAmount, StockPrice);
CREATE INDEX ix_CabinetChangeInfo_Cabinet2_ChangeDate ON CabinetChangeInfo (Cabinet2, ChangeDate, Drug_ID, Amount, Price);
CREATE INDEX ix_CabinetChangeInfo_Cabinet1_ChangeDate ON CabinetChangeInfo (Cabinet1, ChangeDate, Drug_ID, Amount, Price);
-- Stock outs by place; those written before the place was kept (NULL) by time as well.
CREATE INDEX ix_StockOutInfo_Cabinet_StockOutDate ON StockOutInfo (Cabinet, StockOutDate, Stock_Index, StockOutAmount, StockOutPrice);
CREATE INDEX ix_InferiorStockInfo_Cabinet_StockDate ON InferiorStockInfo (Cabinet, StockDate, Drug_ID, StockAmount, StockPrice);
-- The batch's place, acceptance, drug and price for each storage row, stock out, pack
-- opening and put-back. (A covering index of the storage rows by place was tried: it made
-- SQLite read every storage row for the stock-out and move lists' code search.)
CREATE INDEX ix_StockInfo_Stock_Index_Place ON StockInfo (Stock_Index, Cabinet, Conclusion, Drug_ID, StockPrice);
