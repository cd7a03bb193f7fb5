-- The till's search by one or two letters lists sellable batches in drug-name order. Walking
-- the drugs in name order through this index tests the codes of the drugs that do not match
-- without reading their rows, so the list's first page is ready after a part of the walk.
CREATE INDEX ix_DrugInfo_DrugName_Codes ON DrugInfo (DrugName, PY_Code, PY_Code_Sec, D_Code, Item_Code);

-- The drug search by one letter walks the approved ordinary drugs in pinyin-code order and
-- stops after the first screenful: about one drug in ten matches, and this index holds every
-- code the search tests, so a drug that does not match is passed over without reading its row.
-- Partial, on that statement's own conditions (Drug_ID IS NOT NULL holds for every drug; only
-- that statement spells it), so that no other statement walks it.
CREATE INDEX ix_DrugInfo_Checked_Codes ON DrugInfo (PY_Code, PY_Code_Sec, D_Code, Item_Code) WHERE IsHerbal=0 AND IsChecked=1 AND Drug_ID IS NOT NULL;
