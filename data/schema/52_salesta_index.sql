-- Sale lines read for sums over a period: the sales statistics, the sale-line totals and the
-- daily trend. Each index holds every column those statements filter or add up, so the lines
-- are read from the index alone, without a look-up into the table per line. The period and
-- drug indexes serve every other search by time or drug as well (their first columns).
-- The drug index also holds the place, so the warehouse change table sums a place's lines drug
-- by drug from it: a second index in drug order cost every sale another page written per line.
-- Every line of a day has the same time (the day itself): the line's number follows the time in
-- the period, person and place indexes, so that a sale adds its lines at the end of the day's
-- entries instead of one page each among them (a settlement of 20 lines late in a busy day wrote
-- 190 pages, 96 of them in these indexes). No statement reads them in drug order within a day.
CREATE INDEX ix_SaleDetail_SaleTime_Line_Sums ON SaleDetail (SaleTime, AutoIndex, Drug_ID, Sale_ID, Oper_ID, SaleOnce, SaleAmount, OutPrice, InPrice, OutPrice1);
CREATE INDEX ix_SaleDetail_Drug_ID_Sums_Place ON SaleDetail (Drug_ID, SaleTime, Sale_ID, Oper_ID, SaleOnce, SaleAmount, OutPrice, InPrice, OutPrice1, Cabinet);
CREATE INDEX ix_PartSaleDetail_SaleTime_Sums ON PartSaleDetail (SaleTime, Part_ID, Sale_ID, Oper_ID, SaleOnce, SaleAmount, OutPrice, InPrice, OutPrice1);
-- The statistics of a long period by salesperson or cashier read the lines already in that
-- order (SQLite would otherwise sort every line of the period).
CREATE INDEX ix_SaleDetail_Sale_ID_Line_Sums ON SaleDetail (Sale_ID, SaleTime, AutoIndex, Oper_ID, Drug_ID, SaleOnce, SaleAmount, OutPrice, InPrice, OutPrice1);
CREATE INDEX ix_SaleDetail_Oper_ID_Line_Sums ON SaleDetail (Oper_ID, SaleTime, AutoIndex, Sale_ID, Drug_ID, SaleOnce, SaleAmount, OutPrice, InPrice, OutPrice1);
