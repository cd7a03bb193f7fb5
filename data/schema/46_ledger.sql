-- Openings of whole packs into parts: the batch and place of the storage row lowered, when,
-- and how many packs. The opened-pack row cannot tell this: it falls as parts sell and is
-- deleted once sold out.
CREATE TABLE PackOpenInfo (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  Cabinet @TEXT,
  OpenTime @DATETIME,
  Amount @REAL
);
CREATE INDEX ix_PackOpenInfo_OpenTime ON PackOpenInfo (OpenTime);
