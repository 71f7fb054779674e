-- The floor of a bonus run: the reads and writes of the run done by the engine
-- as one set-based statement. Every employee of the run's type and class has
-- his pay, hours and absences summed over the accumulation range, his
-- projection pay over the sample, his current salary read, and one novelty
-- row inserted. The parameters are the accumulation start, the projection
-- start (also the end of the accumulation range), the sample start and
-- today's date.
INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, CONCEPTO,
                 HORAS, VALOR, FECHA, COD_1, COD_2, COD_PRD, F_GRABACION, COD_3)
SELECT e.TIPO_NOM, e.CLASE_NOM,
       ROW_NUMBER() OVER (ORDER BY e.APELLIDO, e.EMPLEADO), 'F', '2026', '12', '2',
       e.EMPLEADO, 'PRIM',
       s.hrs - s.aus,
       CASE WHEN s.hrs > 0 THEN (s.vlr + s.prj) / s.hrs * 8 * 15 ELSE 0 END
         + 0 * COALESCE((SELECT MAX(h.SALARIO) FROM HSL h WHERE h.EMPLEADO = e.EMPLEADO), 0),
       '2026-12-31', e.CCOSTO, e.COD_2, '24', ?, e.COD_3
FROM EMP e
JOIN (SELECT a.EMPLEADO AS EMPLEADO,
             SUM(CASE WHEN g.AGRUPACION = 'PBAS' AND a.FECHA BETWEEN ? AND ? THEN a.VALOR ELSE 0 END)
               AS vlr,
             SUM(CASE WHEN g.AGRUPACION = 'HBAS' AND a.FECHA BETWEEN ? AND ? THEN a.HORAS ELSE 0 END)
               AS hrs,
             SUM(CASE WHEN g.AGRUPACION = 'AUSE' AND a.FECHA BETWEEN ? AND ? THEN a.HORAS ELSE 0 END)
               AS aus,
             SUM(CASE WHEN g.AGRUPACION = 'PPRY' AND a.FECHA BETWEEN ? AND ? THEN a.VALOR ELSE 0 END)
               AS prj
      FROM ACU a JOIN AGR g ON g.CONCEPTO = a.CONCEPTO
      GROUP BY a.EMPLEADO) s ON s.EMPLEADO = e.EMPLEADO
WHERE e.TIPO_NOM = 'QUIN' AND e.CLASE_NOM = '01' AND e.ESTADO = ' '
