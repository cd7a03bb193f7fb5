-- The drug search with an empty key lists every approved ordinary drug in pinyin-code order:
-- this index gives that order without sorting the whole dictionary, so the list shows its
-- first rows at once. Partial, on exactly that statement's conditions, so that no other
-- statement walks it: a search by key or a list of a few drugs ordered by code keeps its
-- own index and sorts the few rows it finds (walking every drug in code order is slower).
CREATE INDEX ix_DrugInfo_PY_Code_Order ON DrugInfo (PY_Code) WHERE IsHerbal=0 AND IsChecked=1 AND PY_Code IS NOT NULL;
