-- The customer page sums a period's settlements from the month and year sums and, for the days
-- at its edges, from the settlements themselves (a busy half month is 60,000 of them): the
-- period index holds every column those sums read, so the settlements come from the index
-- alone instead of a look-up into the table each. It serves every other search by date as well
-- (its first column).
CREATE INDEX ix_CustomerDetail_SaleDate_Sums ON CustomerDetail (SaleDate, Customer_ID, Oper_ID, AmountTotal, Discount, Cash);
