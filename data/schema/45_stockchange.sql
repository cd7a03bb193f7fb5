-- Corrections of receipt lines: the paperwork fields before and after, who and when.
-- Written in the transaction of the correction itself, so a log row means the change held.
CREATE TABLE StockInfoChangeLog (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  ChangeTime @DATETIME,
  Oper_ID @TEXT,
  OldStockNo @TEXT,
  NewStockNo @TEXT,
  OldTicketNo @TEXT,
  NewTicketNo @TEXT,
  OldStockPrice @REAL,
  NewStockPrice @REAL,
  OldValidTime @TEXT,
  NewValidTime @TEXT,
  OldProductNo @TEXT,
  NewProductNo @TEXT
);
CREATE INDEX ix_StockInfoChangeLog_ChangeTime ON StockInfoChangeLog (ChangeTime);
