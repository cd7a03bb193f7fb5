-- A drug's storage rows are one range of this index, holding every column that the price list
-- (place, state, retail and purchase price: a typed code finds its drugs), the stock totals
-- (place, conclusion, amount, both prices) and the low-stock count read: the totals of every
-- drug are one walk of it in drug order, with nothing sorted and no table row read. (Grouping
-- the rows themselves took seconds on a new connection at ten years.) The amount comes last: a
-- sale changes it, and its entry stays where it was.
CREATE INDEX ix_StorageInfo_Drug_ID_Stock ON StorageInfo (Drug_ID, IsActive, Cabinet, OutPrice, StockPrice, AutoIndex, Conclusion, StockAmount);
