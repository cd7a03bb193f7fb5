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

-- The till's search reads, for each drug found, its accepted receipt lines and their active
-- storage rows with stock: these indexes hold every column it lists, so a batch costs one
-- index step instead of an index step and a row read on each table (half the time of a
-- two-letter search, which reads a few hundred batches).
CREATE INDEX ix_StockInfo_Drug_ID_Conclusion ON StockInfo (Drug_ID, Conclusion, Stock_Index, ProductNo, StockDate, ValidTime, StockPrice);
CREATE INDEX ix_StorageInfo_Stock_Index_IsActive ON StorageInfo (Stock_Index, IsActive, StockAmount, Cabinet, AutoIndex, OutPrice, OutPrice1, OutPrice2, OutPrice3, OutPrice4, PFPrice);

-- The till's search by two letters visits the names of the drugs whose codes start with them:
-- one index per code that also holds the name gives those names without reading a drug row
-- (reading the rows was three quarters of the search at 200,000 drugs). The flags stay in
-- second place, so that these serve every search the flag indexes serve (counting in the
-- dictionary reads no rows through either).
@SQLITE CREATE INDEX ix_DrugInfo_PY_Code_Flags_Name ON DrugInfo (@CI(PY_Code), IsHerbal, IsChecked, DrugName);
@SQLITE CREATE INDEX ix_DrugInfo_PY_Code_Sec_Flags_Name ON DrugInfo (@CI(PY_Code_Sec), IsHerbal, IsChecked, DrugName);
@SQLITE CREATE INDEX ix_DrugInfo_D_Code_Flags_Name ON DrugInfo (@CI(D_Code), IsHerbal, IsChecked, DrugName);
-- The server reads the same from indexes that include the number and name, the code itself (it
-- tests the pattern on the code, not on the index's key) and the barcode (a barcode prefix is
-- no code match): the matches' names without a drug row read (a two-letter search at 200,000
-- drugs 10.6 against 4.7 ms in the server).
@PG CREATE INDEX ix_DrugInfo_PY_Code_Name ON DrugInfo (@CI(PY_Code)) INCLUDE (PY_Code, DrugName, Drug_ID, Item_Code);
@PG CREATE INDEX ix_DrugInfo_PY_Code_Sec_Name ON DrugInfo (@CI(PY_Code_Sec)) INCLUDE (PY_Code_Sec, DrugName, Drug_ID, Item_Code);
@PG CREATE INDEX ix_DrugInfo_D_Code_Name ON DrugInfo (@CI(D_Code)) INCLUDE (D_Code, DrugName, Drug_ID, Item_Code);

-- The drug dictionary opens on its whole list with the list's count: the approved ordinary drugs
-- are counted as all drugs less the others, which are few and sit under one key of this index.
-- The flags make it cover the count (else, with statistics, the planner counts the listed ones).
@SQLITE CREATE INDEX ix_DrugInfo_Unlisted ON DrugInfo (((IsHerbal=0 AND IsChecked=1) IS NOT 1), IsHerbal, IsChecked);
