-- The till's search by one or two letters lists sellable batches in drug-name order. Walking
-- the drugs in name order through this index tests the codes of the drugs that do not match
-- without reading their rows, so the list's first page is ready after a part of the walk.
CREATE INDEX ix_DrugInfo_DrugName_Codes ON DrugInfo (DrugName, PY_Code, PY_Code_Sec, D_Code, Item_Code);
