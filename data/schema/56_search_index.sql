-- The drug search with an empty key lists every approved ordinary drug in pinyin-code order:
-- this index gives that order without sorting the whole dictionary, so the list shows its
-- first rows at once. Partial, on exactly that statement's conditions, so that no other
-- statement walks it: a search by key or a list of a few drugs ordered by code keeps its
-- own index and sorts the few rows it finds (walking every drug in code order is slower).
CREATE INDEX ix_DrugInfo_PY_Code_Order ON DrugInfo (PY_Code) WHERE IsHerbal=0 AND IsChecked=1 AND PY_Code IS NOT NULL;

-- The compound search by code (pinyin or wubi) lists in name order: without these the list
-- walked the whole dictionary's name index to find the few compounds among the drugs. Partial:
-- compounds are a small part of the dictionary, and no other statement needs them.
CREATE INDEX ix_DrugInfo_Herbal_PY_Code ON DrugInfo (@CI(PY_Code)) WHERE IsHerbal=1;
CREATE INDEX ix_DrugInfo_Herbal_D_Code ON DrugInfo (@CI(D_Code)) WHERE IsHerbal=1;
