-- The warehouse change table walks the dictionary and sums each drug's own movements at a place:
-- the openings and put-backs of its batches, and its month and year sale sums there.
CREATE INDEX ix_PackOpenInfo_Stock_Index ON PackOpenInfo (Stock_Index);
-- (Only returns put back name a batch; the others would make the index look useless to SQLite.)
CREATE INDEX ix_ReturnDrug_Stock_Index ON ReturnDrug (Stock_Index) WHERE Stock_Index IS NOT NULL;
CREATE INDEX ix_SaleSumDrug_Item ON SaleSumDrug (Item, Cabinet, IsPart, Span, SumStart);
-- The place's accepted stock per drug, read from the index alone (the change table's stock now;
-- SQLite walks ix_StorageInfo_Drug_ID_Stock in drug order instead): on PostgreSQL, at ten years'
-- size, the place's rows fetched from the table took 0.8 s, from here 0.1 s.
@PG CREATE INDEX ix_StorageInfo_Place_Stock ON StorageInfo (Cabinet, Conclusion, Drug_ID) INCLUDE (StockAmount, StockPrice);
-- A place's year sums of whole packs read from the index alone (the change table's sales after
-- its period, nine years of them for a month nine years back): fetched from the table they took
-- 1.2 s on PostgreSQL, from here 0.3 s. SQLite keeps the sums in their key's order already. The
-- sums change once a day, when the day's lines are added to them.
@PG CREATE INDEX ix_SaleSumDrug_Place_Years ON SaleSumDrug (Cabinet, IsPart, SumStart) INCLUDE (Item, Qty, CostSum, SaleSum) WHERE Span = 2;
