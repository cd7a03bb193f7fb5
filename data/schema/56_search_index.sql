-- The drug search lists approved ordinary drugs in pinyin-code order: this index gives that
-- order without sorting the whole dictionary, so an empty search shows its first rows at once.
-- Partial, so that only statements with the search's own conditions can use it: lists that
-- order a few drugs by code keep sorting them (walking every drug in code order would be slower).
CREATE INDEX ix_DrugInfo_PY_Code_Order ON DrugInfo (PY_Code) WHERE IsHerbal=0 AND IsChecked=1;
