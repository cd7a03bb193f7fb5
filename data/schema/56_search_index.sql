-- The drug search lists in pinyin-code order: a plain index on the code (the case-insensitive
-- ones above serve the prefix tests) lets an empty search show its first rows without
-- sorting the whole dictionary.
CREATE INDEX ix_DrugInfo_PY_Code_Order ON DrugInfo (PY_Code);
